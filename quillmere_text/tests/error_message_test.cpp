/*
 * Checks the English and French wording of error messages, their debug form, and the conversion of
 * FormatError and RenderError into that wording. Messages are made by factories when they carry
 * values, or from a bare ErrorMessageKind when they carry none, and then rendered by error_text
 * with an explicit language. The functions that take no language read the process-wide one
 * instead, so the tests that call them hold a LanguageGuard. Several loops walk the kinds by
 * number, which requires the enumerators to run without gaps from 0 up to error_message_count.
 */
#include "quillmere_text/error_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_guard.hpp"
#include "quillmere_text/render_error.hpp"

namespace quillmere::text {
namespace {

using testing::LanguageGuard;

// French digit groups are parted by U+00A0. An ordinary space typed in an expected text looks the
// same in the failure output but compares unequal.
const std::string nbsp = "\u00A0";

// Joins groups with the no-break space: {"60", "000", "000"} becomes 60, 000 and 000 with two
// separators. The separator is left out while the result is still empty, so the first group must
// not be an empty string. The conditional yields a std::string because nbsp is one, which makes
// the + a concatenation.
std::string group_fr(std::initializer_list<const char*> groups) {
    std::string out;
    for (const char* g : groups) out += (out.empty() ? "" : nbsp) + g;
    return out;
}

// A bare ErrorMessageKind converts implicitly to ErrorMessage, so rows without values can name
// just the kind in the first column.
struct Case {
    ErrorMessage message;
    std::string en;
    std::string fr;
};

// Besides plain translations, the rows pin number rules that differ by message. Cell counts are
// grouped (60,000,000), while image limits and pixel totals are printed plain (1000, 16777216).
// For `font`, English keeps "value(s)" at 0, 1 and 2, whereas French writes "valeur" for 0 and 1
// and "valeurs" from 2. A float limit loses its needless decimals, 256.0f giving 256, and keeps a
// point in French, 12.5f giving 12.5.
TEST(ErrorMessage, WorkedExamplesInBothLanguages) {
    // Texts handed in from outside, such as the codec details "Invalid IHDR data" and "write
    // error" or the quoted word "round", appear unchanged in both languages; just the words around
    // them are translated.
    const std::vector<Case> cases{
        {ErrorMessage::too_many_cells(60000000, 50000000, std::nullopt),
         "too many cells: 60,000,000 is over the limit of 50,000,000 (layers × frames × width × height)",
         "trop de cases : " + group_fr({"60", "000", "000"}) + " dépasse la limite de " +
             group_fr({"50", "000", "000"}) + " (calques × images × largeur × hauteur)"},
        {ErrorMessage::too_many_cells_notice(2000000, 1000000, 50000000),
         "Too many cells: 2,000,000 is over the limit of 1,000,000 (layers × frames × width × height); the desktop "
         "app allows 50,000,000",
         "Trop de cases : " + group_fr({"2", "000", "000"}) + " dépasse la limite de " + group_fr({"1", "000", "000"}) +
             " (calques × images × largeur × hauteur) ; l'application de bureau en permet " +
             group_fr({"50", "000", "000"})},
        {ErrorMessage::too_many_frames(1000), "This GIF has too many images to convert (at most 1000).",
         "Ce GIF a trop d'images à convertir (1000 au plus)."},
        {ErrorMessage::file_value_count("font", 0), "`font` takes 0 value(s)", "`font` prend 0 valeur"},
        {ErrorMessage::file_value_count("font", 1), "`font` takes 1 value(s)", "`font` prend 1 valeur"},
        {ErrorMessage::file_value_count("font", 2), "`font` takes 2 value(s)", "`font` prend 2 valeurs"},
        {ErrorMessage::format_line(3, ErrorMessageKind::FileUnexpectedEnd), "line 3: unexpected end of file",
         "ligne 3 : fin de fichier inattendue"},
        {ErrorMessage::unreadable(ErrorMessage::read_too_big(256)),
         "The image could not be read: it is larger than 256 MiB", "Impossible de lire l'image : elle dépasse 256 Mio"},
        {ErrorMessage::read_codec("Invalid IHDR data"), "Invalid IHDR data", "Invalid IHDR data"},
        {ErrorMessage::bad_placement(65536, -5),
         "a reference needs an opacity of 0 to 100, a width of 1 to 65536 pixels and a position within -5 pixels of "
         "the corner",
         "une référence demande une opacité de 0 à 100, une largeur de 1 à 65536 pixels et une position à -5 pixels "
         "au plus du coin"},
        {ErrorMessage::import_invalid_options(64, 256.0f),
         "Use cells from 1 to 64 pixels, a finite pixel height above 0 and at most 256, and a threshold from 1 to 255.",
         "Utilisez des cases de 1 à 64 pixels, une hauteur de pixel finie, supérieure à 0 et d'au plus 256, et un "
         "seuil de 1 à 255."},
        {ErrorMessage::import_invalid_options(64, 12.5f),
         "Use cells from 1 to 64 pixels, a finite pixel height above 0 and at most 12.5, and a threshold from 1 to "
         "255.",
         "Utilisez des cases de 1 à 64 pixels, une hauteur de pixel finie, supérieure à 0 et d'au plus 12.5, et un "
         "seuil de 1 à 255."},
        {ErrorMessage::character_taken(U'A'), "another glyph already stands for A",
         "un autre glyphe représente déjà A"},
        {ErrorMessage::character_taken(U'é'), "another glyph already stands for é",
         "un autre glyphe représente déjà é"},
        {ErrorMessage::file_not_of_kind(FormatKind::Font), "not a Quillmere font file",
         "ce n'est pas un fichier de police Quillmere"},
        {ErrorMessage::file_needs_newer(FormatKind::Font, 2),
         "this font file needs a newer version of Quillmere (format 2)",
         "ce fichier de police demande une version plus récente de Quillmere (format 2)"},
        {ErrorMessage::file_already_read(FormatKind::Project), "the project was already read",
         "le fichier de projet a déjà été lu"},
        {ErrorMessage::gif_internal(GifFault::MissingPalette), "GIF: missing palette", "GIF : palette manquante"},
        {ErrorMessage::gif_internal(GifFault::RenderFailed), "GIF: could not render frame",
         "GIF : impossible de rendre l'image"},
        {ErrorMessage::gif_bad_scale(64), "GIF: scale must be 1 to 64", "GIF : l'échelle va de 1 à 64"},
        {ErrorMessage::gif_codec("write error"), "GIF: write error", "GIF : write error"},
        {ErrorMessageKind::GifTooManyColorsTransparent,
         "GIF: too many colors for exact export: at most 255 opaque colors per image with transparency",
         "GIF : trop de couleurs pour un export exact : 255 couleurs opaques au plus par image avec transparence"},
        {ErrorMessageKind::GifPlaybackTooLarge, "GIF: file too large", "GIF : fichier trop volumineux"},
        {ErrorMessageKind::ApplyFontTrial, "Fonts are being tried: apply or cancel the font first",
         "Des polices sont à l'essai : appliquez ou annulez d'abord la police"},
        {ErrorMessage::import_file_too_large(16), "Font file exceeds the 16 MiB import limit.",
         "Le fichier de police dépasse la limite d'import de 16 Mio."},
        {ErrorMessage::picture_too_big(9000, 10, 8192, 16777216),
         "9000 by 10 pixels is more than 8192 on a side or 16777216 in all",
         "9000 sur 10 pixels, c'est plus de 8192 par côté ou 16777216 en tout"},
        {ErrorMessage::read_pixel_bytes(12, 2, 2), "12 bytes of pixels are not an image of 2 by 2 pixels",
         "12 octets de pixels ne font pas une image de 2 sur 2 pixels"},
        {ErrorMessage::file_cell_shape("round"), "unknown cell shape \"round\": expected native or square",
         "forme de case « round » inconnue : native ou square attendu"},
        {ErrorMessage::file_mirror_syntax(MirrorAxis::Vertical, "x"),
         "mirror vertical axis \"x\" is not a place in half cells or -",
         "l'axe de symétrie vertical « x » n'est pas une position en demi-cases ni -"},
        {ErrorMessage::file_mirror_outside(MirrorAxis::Horizontal, 90, 50),
         "mirror horizontal axis 90 is outside the canvas: expected 1 to 50",
         "l'axe de symétrie horizontal 90 est hors du canevas : attendu de 1 à 50"},
        {ErrorMessage::file_cell_count(4000, 3999), "expected 4000 cells, found 3999",
         "4000 cases attendues, 3999 trouvées"},
        {ErrorMessage::file_expected_cel(0, 7), "expected `cel 0 7`", "`cel 0 7` attendu"},
        {ErrorMessage::file_reference_position(-1048576),
         "the position of the reference is within -1048576 pixels of the corner",
         "la position de la référence est à -1048576 pixels au plus du coin"},
        {ErrorMessage::bad_groups(8), "a layer is deeper than its group allows, or in more than 8 groups",
         "un calque est plus profond que son groupe ne le permet, ou dans plus de 8 groupes"},
        {ErrorMessage::too_many_glyphs(65536), "a font holds at most 65536 glyphs",
         "une police contient au plus 65536 glyphes"},
        {ErrorMessageKind::LayerLocked, "Layer locked: unlock it to type",
         "Calque verrouillé : déverrouillez-le pour écrire"},
        {ErrorMessageKind::RenderOutOfMemory, "not enough memory for the image", "mémoire insuffisante pour l'image"},
    };
    // The rows have no label, so the debug form is what tells in a failure which message was being
    // rendered.
    for (const Case& c : cases) {
        EXPECT_EQ(error_text(c.message, Language::English).view(), c.en) << debug_form(c.message);
        EXPECT_EQ(error_text(c.message, Language::French).view(), c.fr) << debug_form(c.message);
    }
}

// The total pins carries_data over the whole enum. Adding or removing a kind with values changes
// it, and the number here and in the test's name must then follow.
TEST(ErrorMessage, SixtyKindsCarryValues) {
    std::size_t with_values = 0;
    for (std::size_t i = 0; i < error_message_count; ++i)
        with_values += carries_data(static_cast<ErrorMessageKind>(i)) ? 1 : 0;
    EXPECT_EQ(with_values, 60u);
}

// A fixed text can be handed out as its static row, but a GIF text has the language's prefix
// joined in front of it, so the result is a built string and is_static is false even when the kind
// carries no values.
TEST(ErrorMessage, OnlyFixedTextsOutsideTheGifPrefixAreStatic) {
    for (std::size_t i = 0; i < error_message_count; ++i) {
        const auto kind = static_cast<ErrorMessageKind>(i);
        // Kinds with values must be skipped before error_text is called: turning such a bare kind
        // into an ErrorMessage ends the process, as the death test at the end shows.
        if (carries_data(kind)) continue;
        // The comparison relies on the GIF kinds being declared in one unbroken run, with
        // GifBadScale first and GifInternal last. A prefixed kind declared outside that run would
        // be expected to be static and fail here.
        const bool gif = kind >= ErrorMessageKind::GifBadScale && kind <= ErrorMessageKind::GifInternal;
        EXPECT_EQ(error_text(kind, Language::English).is_static(), !gif) << kind_name(kind);
        EXPECT_EQ(error_text(kind, Language::French).is_static(), !gif) << kind_name(kind);
    }
}

// The three GIF kinds with values come from their factories, with arbitrary values because the
// loop looks at the prefix alone. The remaining ones are appended by number.
TEST(ErrorMessage, EveryGifKindStartsWithItsPrefix) {
    std::vector<ErrorMessage> gif{ErrorMessage::gif_bad_scale(64), ErrorMessage::gif_codec("c"),
                                  ErrorMessage::gif_internal(GifFault::MissingExactColor)};
    // Each kind from GifTooLarge to GifFinished must carry no values, since emplace_back builds
    // the message from the kind alone. A new GIF kind with values belongs outside these bounds and
    // in the list above.
    for (auto k = static_cast<std::size_t>(ErrorMessageKind::GifTooLarge);
         k <= static_cast<std::size_t>(ErrorMessageKind::GifFinished); ++k)
        gif.emplace_back(static_cast<ErrorMessageKind>(k));
    for (const ErrorMessage& m : gif) {
        EXPECT_TRUE(error_text(m, Language::English).view().starts_with("GIF: ")) << debug_form(m);
        EXPECT_TRUE(error_text(m, Language::French).view().starts_with("GIF : ")) << debug_form(m);
    }
    // The scale text after the prefix is the one of BadScale.
    EXPECT_EQ(error_text(ErrorMessage::gif_bad_scale(64), Language::French).view(),
              "GIF : " + std::string(error_text(ErrorMessage::bad_scale(64), Language::French).view()));
}

// Row i holds the texts of the GifFault whose value is i, so the rows must keep the order of the
// enum.
TEST(ErrorMessage, GifFaultTextsInOrder) {
    const std::vector<std::pair<std::string, std::string>> texts{
        {"export lost its state", "l'export a perdu son état"},
        {"missing frame", "image manquante"},
        {"could not render frame", "impossible de rendre l'image"},
        {"invalid memory limit", "limite de mémoire invalide"},
        {"missing palette", "palette manquante"},
        {"missing transparency entry", "entrée de transparence manquante"},
        {"missing exact color", "couleur exacte manquante"},
    };
    // The bound comes from the enum and not from the table, and operator[] does not check its
    // index, so a new fault needs its row in texts at the same time.
    for (std::size_t i = 0; i < gif_fault_count; ++i) {
        EXPECT_EQ(gif_fault_text(static_cast<GifFault>(i), Language::English), texts[i].first);
        EXPECT_EQ(gif_fault_text(static_cast<GifFault>(i), Language::French), texts[i].second);
    }
}

// Uses three levels, a line holding an unreadable-image message holding a pixel count, so that a
// copy which shared or dropped an inner level would show up in the text or in the comparison.
TEST(ErrorMessage, NestedMessagesAreCopiedWhole) {
    // Starting from a kind without values makes the assignment below replace the kind and bring in
    // nested values, not just overwrite fields of the same shape.
    ErrorMessage copy = ErrorMessageKind::NoLayer;
    {
        const ErrorMessage original =
            ErrorMessage::format_line(12, ErrorMessage::unreadable(ErrorMessage::read_pixel_bytes(3, 1, 1)));
        // The original is destroyed at the end of this block, so whatever is read from the copy
        // afterwards must belong to the copy.
        copy = original;
        EXPECT_EQ(copy, original);
    }
    // The copy outlives the original it came from.
    EXPECT_EQ(error_text(copy, Language::English).view(),
              "line 12: The image could not be read: 3 bytes of pixels are not an image of 1 by 1 pixels");
    // The two messages differ only in the innermost height, 1 against 2. Equality therefore has to
    // compare the nested contents down to the last field.
    EXPECT_NE(copy, ErrorMessage::format_line(12, ErrorMessage::unreadable(ErrorMessage::read_pixel_bytes(3, 1, 2))));
    // The fields are reached by asking for the struct of the expected kind. The ASSERT ends the
    // test on a null result, before the pointer is used below.
    const auto* line = copy.get_if<error_fields::FormatLine>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->line, 12u);
    EXPECT_EQ(line->message->kind, ErrorMessageKind::Unreadable);
}

// The debug form takes no language and shows names and raw values: an empty optional reads None,
// nested messages open their own braces, and texts are quoted.
TEST(ErrorMessage, DebugFormNamesTheKindAndItsFields) {
    EXPECT_EQ(debug_form(ErrorMessageKind::NoLayer), "NoLayer");
    EXPECT_EQ(debug_form(ErrorMessage::bad_canvas_size(1024)), "BadCanvasSize { max: 1024 }");
    EXPECT_EQ(debug_form(ErrorMessage::too_many_cells(60, 50, std::nullopt)),
              "TooManyCells { cells: 60, limit: 50, desktop_limit: None }");
    EXPECT_EQ(debug_form(ErrorMessage::unreadable(ErrorMessage::read_too_big(64))),
              "Unreadable { reason: ReadTooBig { mib: 64 } }");
    // The text a"b comes out as a\"b between quotes, so a quote inside a value cannot be taken for
    // the end of the value.
    EXPECT_EQ(debug_form(ErrorMessage::file_mirror_syntax(MirrorAxis::Horizontal, "a\"b")),
              "FileMirrorSyntax { axis: Horizontal, text: \"a\\\"b\" }");
    EXPECT_EQ(debug_form(FormatError{4, ErrorMessage::file_expected("frames")}),
              "FormatError { line: 4, message: FileExpected { keyword: \"frames\" } }");
}

// A FormatError stores its line and message as data, not as finished text. That is why the same
// object reads in English first and in French after the switch.
TEST(FormatError, IsShownAsItsLineAndMessageInTheCurrentLanguage) {
    // set_ui_language below changes the whole process, and the guard's destructor undoes it even
    // if the test leaves early.
    LanguageGuard guard(Language::English);
    const FormatError error{12, ErrorMessage::file_expected("frames")};
    EXPECT_EQ(to_error_message(error), ErrorMessage::format_line(12, ErrorMessage::file_expected("frames")));
    EXPECT_EQ(format_error_text(error), "line 12: expected `frames`");
    set_ui_language(Language::French);
    EXPECT_EQ(format_error_text(error), "ligne 12 : `frames` attendu");
}

// Both calls append to the same string, with the language changed between them. The first half
// stays French because it was already written, and the second is English because the language is
// looked up again at the call.
TEST(ErrorMessage, DisplayFormReadsTheLanguageAtEachWrite) {
    LanguageGuard guard(Language::French);
    std::string out;
    fmt_error(out, ErrorMessageKind::NoSuchFrame);
    set_ui_language(Language::English);
    out += " / ";
    fmt_error(out, ErrorMessageKind::NoSuchFrame);
    EXPECT_EQ(out, "cette image n'existe pas / no such frame");
}

// RenderError values hold no numbers, yet the BadScale text says "1 to 64", so the limit is filled
// in on the way to the message. One reason is repeated in French to show that the current language
// is followed.
TEST(RenderError, EachReasonIsShownAsItsMessage) {
    LanguageGuard guard(Language::English);
    const std::vector<std::pair<RenderError, std::string>> cases{
        {RenderError::NoSuchFrame, "no such frame"},
        {RenderError::BadScale, "scale must be 1 to 64"},
        {RenderError::OutsideCanvas, "the rectangle reaches outside the canvas"},
        {RenderError::Empty, "the image would have no pixels"},
        {RenderError::TooLarge, "the image would be too large"},
        {RenderError::OutOfMemory, "not enough memory for the image"},
    };
    for (const auto& [error, text] : cases) {
        std::string out;
        fmt_render_error(out, error);
        EXPECT_EQ(out, text);
    }
    set_ui_language(Language::French);
    std::string out;
    fmt_render_error(out, RenderError::BadScale);
    EXPECT_EQ(out, "l'échelle va de 1 à 64");
}

// FormatLine needs a line and an inner message, so building it from the kind alone is a
// programming error that ends the process with code 1. EXPECT_EXIT runs the statement in a child
// process and matches "internal failure" against its stderr, which leaves the test run itself
// alive.
TEST(ErrorMessageDeathTest, NamingAKindWithValuesWithoutThemStopsTheProgram) {
    EXPECT_EXIT(ErrorMessage{ErrorMessageKind::FormatLine}, ::testing::ExitedWithCode(1), "internal failure");
}

}  // namespace
}  // namespace quillmere::text
