/*
 * Models a program error as a kind plus the values its text quotes, and declares the functions
 * that write it out. ErrorMessage pairs an enum value with a variant: monostate for kinds without
 * values, otherwise the record type tied to that kind. The static factories build messages with
 * values, while a kind without values converts to a message implicitly. Records expose their
 * fields through names and values(), which the formatter and the debug output walk generically.
 * Unreadable and FormatLine hold a further message in a NestedMessage, so messages form chains,
 * and copying or comparing one follows the chain to its end.
 */
#pragma once
// Every error message of the program: 140 kinds, some with the values their
// text quotes, each with an English and a French text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "quillmere_text/failure.hpp"
#include "quillmere_text/family.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/tables/error_message.hpp"
#include "quillmere_text/tables/gif_fault.hpp"

namespace quillmere::text {

// The kinds in the order of tables/error_message.hpp, which also gives their names and texts.
enum class ErrorMessageKind : std::uint8_t { QUILLMERE_ERROR_MESSAGES(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto error_message_names = QUILLMERE_TEXT_NAMES(QUILLMERE_ERROR_MESSAGES);
// Sizes the text arrays of both languages and bounds the index check in kind_name, and it follows
// the macro list by itself when a kind is added. The enum is stored in one byte, so the list can
// hold at most 256 kinds.
inline constexpr std::size_t error_message_count = error_message_names.size();

// The kind of text file that a file error names.
enum class FormatKind : std::uint8_t { Project = 0, Font = 1 };
using TextFileKind = FormatKind;

// The axis that a mirror error names.
enum class MirrorAxis : std::uint8_t { Vertical = 0, Horizontal = 1 };

// Why a GIF export stopped inside the program itself.
enum class GifFault : std::uint8_t { QUILLMERE_GIF_FAULTS(QUILLMERE_TEXT_NAME) };

// Entry n spells the fault with value n, since names and enum come from the same macro. The debug
// form prints these names; the user's wording comes from the tables of each language.
inline constexpr auto gif_fault_names = QUILLMERE_TEXT_NAMES(QUILLMERE_GIF_FAULTS);
// gif_fault_text and the debug form refuse an index at or above this count, which a cast from an
// integer could produce.
inline constexpr std::size_t gif_fault_count = gif_fault_names.size();

// Declared ahead because the types form a ring: ErrorMessage holds ErrorFields, two of its records
// hold a NestedMessage, and that holds an ErrorMessage. The pointer inside NestedMessage breaks
// the ring, as an object can't contain itself by value.
struct ErrorMessage;

// A message inside another (the reason of an unreadable picture, the message
// of a file line). Copying copies the inner message whole.
class NestedMessage {
public:
    // Takes the message by value and moves it to the heap, so the box is its sole owner. Being
    // explicit, it keeps a plain message from turning into a box unnoticed; the factories write
    // the conversion out.
    explicit NestedMessage(ErrorMessage message);
    NestedMessage(const NestedMessage& other);
    // Moving hands over the pointer without allocating and leaves the source empty. An empty box
    // may be copied, compared, assigned to or destroyed, but reading it through get() fails. Being
    // noexcept, the move also lets std::vector move boxes instead of copying them when it grows.
    NestedMessage(NestedMessage&& other) noexcept;
    NestedMessage& operator=(const NestedMessage& other);
    NestedMessage& operator=(NestedMessage&& other) noexcept;
    ~NestedMessage();

    // The reference belongs to the box: assigning another message to the box or destroying it ends
    // the message referred to.
    const ErrorMessage& get() const;
    const ErrorMessage& operator*() const { return get(); }
    // Both operators go through get(), so an empty box is caught on either way in.
    const ErrorMessage* operator->() const { return &get(); }

    // Compares the messages, not their addresses: two boxes made separately from equal messages
    // are equal. The defaulted comparisons of Unreadable and FormatLine rely on this.
    friend bool operator==(const NestedMessage& a, const NestedMessage& b);

private:
    // Null after a move out of this box, or when copied from an empty one; otherwise the sole
    // owner of the inner message.
    std::unique_ptr<ErrorMessage> message_;
};

// The values of the kinds that carry some, one record per kind, fields in
// the order their kind declares them.
namespace error_fields {
// Shows the pattern the records share: kind_of ties the type to its enum value, and names and
// values() list the same fields in the same order. That order also numbers the places in the text
// rows, so {0} is the first field. Adding or moving a field means changing the declaration, names,
// values(), the factory and the rows of both languages together. kind_of and names are static, so
// equality looks at the stored values alone.
struct BadCanvasSize {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::BadCanvasSize;
    std::uint32_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    // std::tie returns references, so nothing is copied and the tuple must not outlive the record.
    // The formatter and the debug form keep to this by using it within one std::apply call.
    auto values() const { return std::tie(max); }
    friend bool operator==(const BadCanvasSize&, const BadCanvasSize&) = default;
};
// Doesn't go through the generic field formatting: an overload in the formatter first builds a
// whole sentence from the three values, then hands it to the row as {0}. The row gets that one
// value, although names lists three fields for the debug form.
struct TooManyCells {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::TooManyCells;
    std::uint64_t cells;
    std::uint64_t limit;
    // May be empty, which is different from a limit of 0: the debug form writes None for empty and
    // Some(0) for zero.
    std::optional<std::uint64_t> desktop_limit;
    static constexpr std::array<std::string_view, 3> names{"cells", "limit", "desktop_limit"};
    auto values() const { return std::tie(cells, limit, desktop_limit); }
    friend bool operator==(const TooManyCells&, const TooManyCells&) = default;
};
// Same shape as UnknownColor, DuplicateId and ColorInUse, but a type of its own, since the variant
// tells kinds apart by type. An UnknownGlyph with id 7 and an UnknownColor with id 7 are therefore
// unequal.
struct UnknownGlyph {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::UnknownGlyph;
    std::uint32_t id;
    static constexpr std::array<std::string_view, 1> names{"id"};
    auto values() const { return std::tie(id); }
    friend bool operator==(const UnknownGlyph&, const UnknownGlyph&) = default;
};
struct UnknownColor {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::UnknownColor;
    std::uint32_t id;
    static constexpr std::array<std::string_view, 1> names{"id"};
    auto values() const { return std::tie(id); }
    friend bool operator==(const UnknownColor&, const UnknownColor&) = default;
};
// The index is written exactly as given, with no shift between counting from 0 and counting from
// 1; whoever builds the record settles which number the user sees.
struct BadTag {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::BadTag;
    std::uint64_t index;
    static constexpr std::array<std::string_view, 1> names{"index"};
    auto values() const { return std::tie(index); }
    friend bool operator==(const BadTag&, const BadTag&) = default;
};
// The two limits differ in signedness: max_offset is signed, and a negative one would be written
// with its minus sign. BadPlacement{64, 32} fills {0} with 64 and {1} with 32.
struct BadPlacement {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::BadPlacement;
    std::uint32_t max_width;
    std::int32_t max_offset;
    static constexpr std::array<std::string_view, 2> names{"max_width", "max_offset"};
    auto values() const { return std::tie(max_width, max_offset); }
    friend bool operator==(const BadPlacement&, const BadPlacement&) = default;
};
// max_depth is a single byte, and the value visitors widen it to unsigned before writing, so 8
// appears as the digit 8 and not as a control character.
struct BadGroups {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::BadGroups;
    std::uint8_t max_depth;
    static constexpr std::array<std::string_view, 1> names{"max_depth"};
    auto values() const { return std::tie(max_depth); }
    friend bool operator==(const BadGroups&, const BadGroups&) = default;
};
struct BadCellSize {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::BadCellSize;
    std::uint32_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const BadCellSize&, const BadCellSize&) = default;
};
struct DuplicateId {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::DuplicateId;
    std::uint32_t id;
    static constexpr std::array<std::string_view, 1> names{"id"};
    auto values() const { return std::tie(id); }
    friend bool operator==(const DuplicateId&, const DuplicateId&) = default;
};
struct TooManyGlyphs {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::TooManyGlyphs;
    std::uint64_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const TooManyGlyphs&, const TooManyGlyphs&) = default;
};
// char32_t is a distinct type from std::uint32_t, so overload resolution picks the character form:
// code 65 is written as A in the text and as 'A' in the debug form, not as 65.
struct CharacterTaken {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::CharacterTaken;
    char32_t ch;
    static constexpr std::array<std::string_view, 1> names{"ch"};
    auto values() const { return std::tie(ch); }
    friend bool operator==(const CharacterTaken&, const CharacterTaken&) = default;
};
struct ColorInUse {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ColorInUse;
    std::uint32_t id;
    static constexpr std::array<std::string_view, 1> names{"id"};
    auto values() const { return std::tie(id); }
    friend bool operator==(const ColorInUse&, const ColorInUse&) = default;
};
// Carries the same values as TooManyCells and is worded by the same sentence builder; the separate
// kind gives it its own row around that sentence. It has its own formatter overload, which a
// change to these fields must follow.
struct TooManyCellsNotice {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::TooManyCellsNotice;
    std::uint64_t cells;
    std::uint64_t limit;
    std::optional<std::uint64_t> desktop_limit;
    static constexpr std::array<std::string_view, 3> names{"cells", "limit", "desktop_limit"};
    auto values() const { return std::tie(cells, limit, desktop_limit); }
    friend bool operator==(const TooManyCellsNotice&, const TooManyCellsNotice&) = default;
};
struct EffectLimit {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::EffectLimit;
    std::uint64_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const EffectLimit&, const EffectLimit&) = default;
};
// Kept apart from GifBadScale, though both carry just a 32-bit max: the kind decides which row is
// used and whether the GIF wrapping is added.
struct BadScale {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::BadScale;
    std::uint32_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const BadScale&, const BadScale&) = default;
};
// The string goes into the text as it is, in either language, so a French sentence can contain an
// English detail if the caller passes one.
struct EncodePng {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::EncodePng;
    std::string message;
    static constexpr std::array<std::string_view, 1> names{"message"};
    auto values() const { return std::tie(message); }
    friend bool operator==(const EncodePng&, const EncodePng&) = default;
};
// First kind of the range that error_text treats as GIF errors, so its filled row is wrapped once
// more in the language's GIF sentence. Its place in the message table is part of that rule.
struct GifBadScale {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::GifBadScale;
    std::uint32_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const GifBadScale&, const GifBadScale&) = default;
};
struct GifCodec {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::GifCodec;
    std::string message;
    static constexpr std::array<std::string_view, 1> names{"message"};
    auto values() const { return std::tie(message); }
    friend bool operator==(const GifCodec&, const GifCodec&) = default;
};
// Last kind of the GIF range. The fault is stored as an enum, so its wording is looked up in the
// language asked for when the text is built, not when the error arises; the debug form gives the
// enum name instead.
struct GifInternal {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::GifInternal;
    GifFault what;
    static constexpr std::array<std::string_view, 1> names{"what"};
    auto values() const { return std::tie(what); }
    friend bool operator==(const GifInternal&, const GifInternal&) = default;
};
// max_pixel_height is written in the shortest decimal form: 12.5 stays 12.5 and 200.0 becomes 200.
// The defaulted comparison uses float equality, so a NaN here would make a message unequal to its
// own copy.
struct ImportInvalidOptions {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ImportInvalidOptions;
    std::uint32_t max_cell;
    float max_pixel_height;
    static constexpr std::array<std::string_view, 2> names{"max_cell", "max_pixel_height"};
    auto values() const { return std::tie(max_cell, max_pixel_height); }
    friend bool operator==(const ImportInvalidOptions&, const ImportInvalidOptions&) = default;
};
// Holds the number to show, already in the unit the text uses. The formatter doesn't convert, so a
// byte count passed here would be printed as that byte count.
struct ImportFileTooLarge {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ImportFileTooLarge;
    std::uint64_t mib;
    static constexpr std::array<std::string_view, 1> names{"mib"};
    auto values() const { return std::tie(mib); }
    friend bool operator==(const ImportFileTooLarge&, const ImportFileTooLarge&) = default;
};
struct ImportTooManyGlyphs {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ImportTooManyGlyphs;
    std::uint64_t limit;
    static constexpr std::array<std::string_view, 1> names{"limit"};
    auto values() const { return std::tie(limit); }
    friend bool operator==(const ImportTooManyGlyphs&, const ImportTooManyGlyphs&) = default;
};
// The reason is a full message and not a finished string, so it is put into the same language as
// the outer one when the text is built. Its text becomes the value for {0}, and a reason may
// itself carry a reason.
struct Unreadable {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::Unreadable;
    NestedMessage reason;
    static constexpr std::array<std::string_view, 1> names{"reason"};
    auto values() const { return std::tie(reason); }
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
};
struct ReadTooBig {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ReadTooBig;
    std::uint64_t mib;
    static constexpr std::array<std::string_view, 1> names{"mib"};
    auto values() const { return std::tie(mib); }
    friend bool operator==(const ReadTooBig&, const ReadTooBig&) = default;
};
// The three numbers are stored as given, without checking the byte count against the size.
// ReadPixelBytes{10, 2, 3} gives 10, 2 and 3 for {0}, {1} and {2}.
struct ReadPixelBytes {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ReadPixelBytes;
    std::uint64_t bytes;
    std::uint32_t width;
    std::uint32_t height;
    static constexpr std::array<std::string_view, 3> names{"bytes", "width", "height"};
    auto values() const { return std::tie(bytes, width, height); }
    friend bool operator==(const ReadPixelBytes&, const ReadPixelBytes&) = default;
};
struct ReadCodec {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ReadCodec;
    std::string message;
    static constexpr std::array<std::string_view, 1> names{"message"};
    auto values() const { return std::tie(message); }
    friend bool operator==(const ReadCodec&, const ReadCodec&) = default;
};
// Same three fields as ReadPixelBytes under another kind, so get_if for one doesn't find the other
// even when the numbers agree.
struct PictureBytes {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::PictureBytes;
    std::uint64_t bytes;
    std::uint32_t width;
    std::uint32_t height;
    static constexpr std::array<std::string_view, 3> names{"bytes", "width", "height"};
    auto values() const { return std::tie(bytes, width, height); }
    friend bool operator==(const PictureBytes&, const PictureBytes&) = default;
};
// Two sides followed by two limits. The first three fields have one type, so a swapped pair
// compiles and shows up only in the text.
struct PictureTooBig {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::PictureTooBig;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t max_side;
    // Needs 64 bits, since a product of two 32-bit sides can exceed 32: 65536 times 65536 is
    // 4294967296, one more than std::uint32_t can hold.
    std::uint64_t max_pixels;
    static constexpr std::array<std::string_view, 4> names{"width", "height", "max_side", "max_pixels"};
    auto values() const { return std::tie(width, height, max_side, max_pixels); }
    friend bool operator==(const PictureTooBig&, const PictureTooBig&) = default;
};
// Carries the limits without the picture's own size, so {0} is max_side here, while in
// PictureTooBig {0} is the width and max_side is {2}. A row written for one doesn't fit the other.
struct ReferenceSide {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ReferenceSide;
    std::uint32_t max_side;
    std::uint64_t max_pixels;
    static constexpr std::array<std::string_view, 2> names{"max_side", "max_pixels"};
    auto values() const { return std::tie(max_side, max_pixels); }
    friend bool operator==(const ReferenceSide&, const ReferenceSide&) = default;
};
struct ReferenceDamaged {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ReferenceDamaged;
    std::string detail;
    static constexpr std::array<std::string_view, 1> names{"detail"};
    auto values() const { return std::tie(detail); }
    friend bool operator==(const ReferenceDamaged&, const ReferenceDamaged&) = default;
};
struct TooManyPixels {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::TooManyPixels;
    std::uint64_t millions;
    static constexpr std::array<std::string_view, 1> names{"millions"};
    auto values() const { return std::tie(millions); }
    friend bool operator==(const TooManyPixels&, const TooManyPixels&) = default;
};
struct ReferenceTooLarge {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::ReferenceTooLarge;
    std::uint64_t mib;
    static constexpr std::array<std::string_view, 1> names{"mib"};
    auto values() const { return std::tie(mib); }
    friend bool operator==(const ReferenceTooLarge&, const ReferenceTooLarge&) = default;
};
struct TooManyFrames {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::TooManyFrames;
    std::uint64_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const TooManyFrames&, const TooManyFrames&) = default;
};
struct FormatLine {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FormatLine;
    std::uint64_t line;
    NestedMessage message;
    static constexpr std::array<std::string_view, 2> names{"line", "message"};
    auto values() const { return std::tie(line, message); }
    friend bool operator==(const FormatLine&, const FormatLine&) = default;
};
// The keyword is written untranslated in both languages, unlike FormatKind and MirrorAxis values,
// which go through a word table.
struct FileExpected {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileExpected;
    std::string keyword;
    static constexpr std::array<std::string_view, 1> names{"keyword"};
    auto values() const { return std::tie(keyword); }
    friend bool operator==(const FileExpected&, const FileExpected&) = default;
};
// Has two fields but fills three places: the formatter adds a plural ending as {2}, empty for a
// count of 0 or 1 and s from 2 on. That extra value isn't a field, so names and the debug form
// don't show it.
struct FileValueCount {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileValueCount;
    std::string keyword;
    std::uint64_t count;
    static constexpr std::array<std::string_view, 2> names{"keyword", "count"};
    auto values() const { return std::tie(keyword, count); }
    friend bool operator==(const FileValueCount&, const FileValueCount&) = default;
};
// Kept as text and not as a number, so the piece is quoted back just as it was passed in. Leading
// zeros and stray letters survive, as in 007x.
struct FileBadNumber {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileBadNumber;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileBadNumber&, const FileBadNumber&) = default;
};
// The kind field names the sort of file and isn't the message's own kind, which is kind_of.
// FormatKind::Font becomes police in a French text and Font in the debug form.
struct FileNotOfKind {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileNotOfKind;
    FormatKind kind;
    static constexpr std::array<std::string_view, 1> names{"kind"};
    auto values() const { return std::tie(kind); }
    friend bool operator==(const FileNotOfKind&, const FileNotOfKind&) = default;
};
// The file kind fills {0} as a translated word and the version fills {1} as a plain number: Font
// and 3 give font and 3 in English, police and 3 in French.
struct FileNeedsNewer {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileNeedsNewer;
    FormatKind kind;
    std::uint32_t version;
    static constexpr std::array<std::string_view, 2> names{"kind", "version"};
    auto values() const { return std::tie(kind, version); }
    friend bool operator==(const FileNeedsNewer&, const FileNeedsNewer&) = default;
};
struct FileAlreadyRead {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileAlreadyRead;
    FormatKind kind;
    static constexpr std::array<std::string_view, 1> names{"kind"};
    auto values() const { return std::tie(kind); }
    friend bool operator==(const FileAlreadyRead&, const FileAlreadyRead&) = default;
};
// A string here, where CharacterTaken has a char32_t, so it can hold several characters or none,
// and its bytes go into the text unchanged.
struct FileBadCharacter {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileBadCharacter;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileBadCharacter&, const FileBadCharacter&) = default;
};
struct FileGlyphRow {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileGlyphRow;
    std::uint32_t width;
    static constexpr std::array<std::string_view, 1> names{"width"};
    auto values() const { return std::tie(width); }
    friend bool operator==(const FileGlyphRow&, const FileGlyphRow&) = default;
};
// Owns its copy of the text, as the other string records do, so the message stays valid after the
// line it was taken from is gone.
struct FileBadColor {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileBadColor;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileBadColor&, const FileBadColor&) = default;
};
struct FileCellShape {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileCellShape;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileCellShape&, const FileCellShape&) = default;
};
// The axis comes first and is translated, the text comes second and is not. A quote or backslash
// in the text is escaped in the debug form alone.
struct FileMirrorSyntax {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileMirrorSyntax;
    MirrorAxis axis;
    std::string text;
    static constexpr std::array<std::string_view, 2> names{"axis", "text"};
    auto values() const { return std::tie(axis, text); }
    friend bool operator==(const FileMirrorSyntax&, const FileMirrorSyntax&) = default;
};
// Traced for Horizontal, 12 and 10: the English row receives horizontal, 12 and 10 for {0}, {1}
// and {2}. place and max have the same type, so the compiler can't tell if their order slips
// between the fields and values().
struct FileMirrorOutside {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileMirrorOutside;
    MirrorAxis axis;
    std::uint32_t place;
    std::uint32_t max;
    static constexpr std::array<std::string_view, 3> names{"axis", "place", "max"};
    auto values() const { return std::tie(axis, place, max); }
    friend bool operator==(const FileMirrorOutside&, const FileMirrorOutside&) = default;
};
struct FileGroupState {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileGroupState;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileGroupState&, const FileGroupState&) = default;
};
// This record and the two after it have the same single field; the separate kinds are what give
// each of them a row of its own.
struct FileMotionProperty {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileMotionProperty;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileMotionProperty&, const FileMotionProperty&) = default;
};
struct FileMotionCurve {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileMotionCurve;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileMotionCurve&, const FileMotionCurve&) = default;
};
struct FileMotionValue {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileMotionValue;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileMotionValue&, const FileMotionValue&) = default;
};
// frame comes before frames and both are 64-bit, so a swap goes unnoticed by the compiler.
// FileMotionFrame{12, 10} writes 12 for {0} and 10 for {1}.
struct FileMotionFrame {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileMotionFrame;
    std::uint64_t frame;
    std::uint64_t frames;
    static constexpr std::array<std::string_view, 2> names{"frame", "frames"};
    auto values() const { return std::tie(frame, frames); }
    friend bool operator==(const FileMotionFrame&, const FileMotionFrame&) = default;
};
struct FileEffectLine {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileEffectLine;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileEffectLine&, const FileEffectLine&) = default;
};
struct FileEffectParam {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileEffectParam;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileEffectParam&, const FileEffectParam&) = default;
};
// Layer first, then frame, in the debug form too: layer 1 and frame 4 give FileExpectedCel {
// layer: 1, frame: 4 }.
struct FileExpectedCel {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileExpectedCel;
    std::uint64_t layer;
    std::uint64_t frame;
    static constexpr std::array<std::string_view, 2> names{"layer", "frame"};
    auto values() const { return std::tie(layer, frame); }
    friend bool operator==(const FileExpectedCel&, const FileExpectedCel&) = default;
};
struct FileCellCount {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileCellCount;
    std::uint64_t expected;
    std::uint64_t found;
    static constexpr std::array<std::string_view, 2> names{"expected", "found"};
    auto values() const { return std::tie(expected, found); }
    friend bool operator==(const FileCellCount&, const FileCellCount&) = default;
};
// The field is called token where the neighbouring records say text; names repeats it, so the
// debug form prints token before the value.
struct FileBadCell {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileBadCell;
    std::string token;
    static constexpr std::array<std::string_view, 1> names{"token"};
    auto values() const { return std::tie(token); }
    friend bool operator==(const FileBadCell&, const FileBadCell&) = default;
};
struct FileVisibility {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileVisibility;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FileVisibility&, const FileVisibility&) = default;
};
struct FileReferenceWidth {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileReferenceWidth;
    std::uint32_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const FileReferenceWidth&, const FileReferenceWidth&) = default;
};
// max is signed here, unlike the max of FileReferenceWidth. The value visitors have a separate
// overload for std::int32_t, so it is written without a detour through an unsigned type.
struct FileReferencePosition {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FileReferencePosition;
    std::int32_t max;
    static constexpr std::array<std::string_view, 1> names{"max"};
    auto values() const { return std::tie(max); }
    friend bool operator==(const FileReferencePosition&, const FileReferencePosition&) = default;
};
// Last alternative of ErrorFields. A new record has to be listed there too, or no message can hold
// it, and its kind must be in the message table for kind_of to compile.
struct FigBadCode {
    static constexpr ErrorMessageKind kind_of = ErrorMessageKind::FigBadCode;
    std::string text;
    static constexpr std::array<std::string_view, 1> names{"text"};
    auto values() const { return std::tie(text); }
    friend bool operator==(const FigBadCode&, const FigBadCode&) = default;
};
}  // namespace error_fields

using ErrorFields = std::variant<
    std::monostate, error_fields::BadCanvasSize, error_fields::TooManyCells, error_fields::UnknownGlyph,
    error_fields::UnknownColor, error_fields::BadTag, error_fields::BadPlacement, error_fields::BadGroups,
    error_fields::BadCellSize, error_fields::DuplicateId, error_fields::TooManyGlyphs, error_fields::CharacterTaken,
    error_fields::ColorInUse, error_fields::TooManyCellsNotice, error_fields::EffectLimit, error_fields::BadScale,
    error_fields::EncodePng, error_fields::GifBadScale, error_fields::GifCodec, error_fields::GifInternal,
    error_fields::ImportInvalidOptions, error_fields::ImportFileTooLarge, error_fields::ImportTooManyGlyphs,
    error_fields::Unreadable, error_fields::ReadTooBig, error_fields::ReadPixelBytes, error_fields::ReadCodec,
    error_fields::PictureBytes, error_fields::PictureTooBig, error_fields::ReferenceSide,
    error_fields::ReferenceDamaged, error_fields::TooManyPixels, error_fields::ReferenceTooLarge,
    error_fields::TooManyFrames, error_fields::FormatLine, error_fields::FileExpected, error_fields::FileValueCount,
    error_fields::FileBadNumber, error_fields::FileNotOfKind, error_fields::FileNeedsNewer,
    error_fields::FileAlreadyRead, error_fields::FileBadCharacter, error_fields::FileGlyphRow,
    error_fields::FileBadColor, error_fields::FileCellShape, error_fields::FileMirrorSyntax,
    error_fields::FileMirrorOutside, error_fields::FileGroupState, error_fields::FileMotionProperty,
    error_fields::FileMotionCurve, error_fields::FileMotionValue, error_fields::FileMotionFrame,
    error_fields::FileEffectLine, error_fields::FileEffectParam, error_fields::FileExpectedCel,
    error_fields::FileCellCount, error_fields::FileBadCell, error_fields::FileVisibility,
    error_fields::FileReferenceWidth, error_fields::FileReferencePosition, error_fields::FigBadCode>;

using ErrorMessageKinds = FamilyKinds<ErrorMessageKind, error_message_count, ErrorFields>;

// Reads the table that FamilyKinds provides for this enum and ErrorFields. The kind has to be one
// of the enum's listed values, since it is used directly as an index. Being constexpr, the answer
// can also be used in compile-time checks.
constexpr bool carries_data(ErrorMessageKind kind) {
    return ErrorMessageKinds::carries[static_cast<std::size_t>(kind)];
}

// Invariant: fields holds the record whose kind_of equals kind, or monostate when the kind carries
// nothing. The constructors establish this, but both members are public, so code that assigns one
// must assign the other to match; error_text tests the pair with record_matches and fails on a
// mismatch.
struct ErrorMessage {
    ErrorMessageKind kind;
    // Starts as monostate, the variant's first alternative, when a constructor doesn't initialise
    // it. The constructor from a bare kind depends on that.
    ErrorFields fields;

    // A kind that carries nothing; naming a kind with values this way is a programming error.
    ErrorMessage(ErrorMessageKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // Catches ErrorMessage(ErrorMessageKind::BadCanvasSize), for example: that kind needs a
        // max, and without this check the mismatch would surface only later, when the text is
        // built.
        if (carries_data(fixed)) fail();
    }
    // The kind is taken from the record's type, so the two can't disagree here. The constraint
    // keeps unrelated types out of overload resolution, and explicit means that a bare record
    // doesn't become a message by itself.
    template <DataRecordOf<ErrorMessageKind> Record>
    explicit ErrorMessage(Record record) : kind(Record::kind_of), fields(std::move(record)) {}

    // The record of this message's kind, or nullptr when it is another kind.
    template <DataRecordOf<ErrorMessageKind> Record>
    const Record* get_if() const {
        // Goes by the alternative the variant holds, not by kind. The pointer leads into this
        // message and is good until the message is assigned to or destroyed.
        return std::get_if<Record>(&fields);
    }

    // From here on there is one factory for each record type: it fills the record in field order
    // and the constructor adds the kind. The braces are positional, so parameters and fields have
    // to stay in the same order.
    static ErrorMessage bad_canvas_size(std::uint32_t max) { return ErrorMessage(error_fields::BadCanvasSize{max}); }
    // Pass std::nullopt when there is no desktop limit to give. A plain number converts to a
    // filled optional, so 0 counts as a limit of zero and not as none.
    static ErrorMessage too_many_cells(std::uint64_t cells, std::uint64_t limit,
                                       std::optional<std::uint64_t> desktop_limit) {
        return ErrorMessage(error_fields::TooManyCells{cells, limit, desktop_limit});
    }
    static ErrorMessage unknown_glyph(std::uint32_t id) { return ErrorMessage(error_fields::UnknownGlyph{id}); }
    static ErrorMessage unknown_color(std::uint32_t id) { return ErrorMessage(error_fields::UnknownColor{id}); }
    static ErrorMessage bad_tag(std::uint64_t index) { return ErrorMessage(error_fields::BadTag{index}); }
    static ErrorMessage bad_placement(std::uint32_t max_width, std::int32_t max_offset) {
        return ErrorMessage(error_fields::BadPlacement{max_width, max_offset});
    }
    static ErrorMessage bad_groups(std::uint8_t max_depth) { return ErrorMessage(error_fields::BadGroups{max_depth}); }
    static ErrorMessage bad_cell_size(std::uint32_t max) { return ErrorMessage(error_fields::BadCellSize{max}); }
    static ErrorMessage duplicate_id(std::uint32_t id) { return ErrorMessage(error_fields::DuplicateId{id}); }
    static ErrorMessage too_many_glyphs(std::uint64_t max) { return ErrorMessage(error_fields::TooManyGlyphs{max}); }
    // A plain integer converts silently and is shown as the character with that code, so
    // character_taken(65) reports A.
    static ErrorMessage character_taken(char32_t ch) { return ErrorMessage(error_fields::CharacterTaken{ch}); }
    static ErrorMessage color_in_use(std::uint32_t id) { return ErrorMessage(error_fields::ColorInUse{id}); }
    static ErrorMessage too_many_cells_notice(std::uint64_t cells, std::uint64_t limit,
                                              std::optional<std::uint64_t> desktop_limit) {
        return ErrorMessage(error_fields::TooManyCellsNotice{cells, limit, desktop_limit});
    }
    static ErrorMessage effect_limit(std::uint64_t max) { return ErrorMessage(error_fields::EffectLimit{max}); }
    static ErrorMessage bad_scale(std::uint32_t max) { return ErrorMessage(error_fields::BadScale{max}); }
    // Text is taken by value and moved on, here and in the other factories with string parameters,
    // so a temporary isn't copied and a caller's named string stays intact unless the caller moves
    // it in.
    static ErrorMessage encode_png(std::string message) {
        return ErrorMessage(error_fields::EncodePng{std::move(message)});
    }
    static ErrorMessage gif_bad_scale(std::uint32_t max) { return ErrorMessage(error_fields::GifBadScale{max}); }
    static ErrorMessage gif_codec(std::string message) {
        return ErrorMessage(error_fields::GifCodec{std::move(message)});
    }
    static ErrorMessage gif_internal(GifFault what) { return ErrorMessage(error_fields::GifInternal{what}); }
    static ErrorMessage import_invalid_options(std::uint32_t max_cell, float max_pixel_height) {
        return ErrorMessage(error_fields::ImportInvalidOptions{max_cell, max_pixel_height});
    }
    static ErrorMessage import_file_too_large(std::uint64_t mib) {
        return ErrorMessage(error_fields::ImportFileTooLarge{mib});
    }
    static ErrorMessage import_too_many_glyphs(std::uint64_t limit) {
        return ErrorMessage(error_fields::ImportTooManyGlyphs{limit});
    }
    // The reason may be given as a bare kind if that kind carries no values, because the
    // constructor from a kind is implicit. A kind with values fails during that conversion, before
    // the box is made.
    static ErrorMessage unreadable(ErrorMessage reason) {
        return ErrorMessage(error_fields::Unreadable{NestedMessage(std::move(reason))});
    }
    static ErrorMessage read_too_big(std::uint64_t mib) { return ErrorMessage(error_fields::ReadTooBig{mib}); }
    static ErrorMessage read_pixel_bytes(std::uint64_t bytes, std::uint32_t width, std::uint32_t height) {
        return ErrorMessage(error_fields::ReadPixelBytes{bytes, width, height});
    }
    static ErrorMessage read_codec(std::string message) {
        return ErrorMessage(error_fields::ReadCodec{std::move(message)});
    }
    static ErrorMessage picture_bytes(std::uint64_t bytes, std::uint32_t width, std::uint32_t height) {
        return ErrorMessage(error_fields::PictureBytes{bytes, width, height});
    }
    // Size first, then limits: picture_too_big(5000, 300, 4096, 16000000) reports a width of 5000
    // against a side limit of 4096. The factory compares nothing; it records what the caller has
    // already found.
    static ErrorMessage picture_too_big(std::uint32_t width, std::uint32_t height, std::uint32_t max_side,
                                        std::uint64_t max_pixels) {
        return ErrorMessage(error_fields::PictureTooBig{width, height, max_side, max_pixels});
    }
    static ErrorMessage reference_side(std::uint32_t max_side, std::uint64_t max_pixels) {
        return ErrorMessage(error_fields::ReferenceSide{max_side, max_pixels});
    }
    static ErrorMessage reference_damaged(std::string detail) {
        return ErrorMessage(error_fields::ReferenceDamaged{std::move(detail)});
    }
    static ErrorMessage too_many_pixels(std::uint64_t millions) {
        return ErrorMessage(error_fields::TooManyPixels{millions});
    }
    static ErrorMessage reference_too_large(std::uint64_t mib) {
        return ErrorMessage(error_fields::ReferenceTooLarge{mib});
    }
    static ErrorMessage too_many_frames(std::uint64_t max) { return ErrorMessage(error_fields::TooManyFrames{max}); }
    // to_error_message uses this to turn a FormatError into something error_text accepts. The
    // message is boxed whole, so it may be a FormatLine itself, which gives one line text inside
    // another.
    static ErrorMessage format_line(std::uint64_t line, ErrorMessage message) {
        return ErrorMessage(error_fields::FormatLine{line, NestedMessage(std::move(message))});
    }
    static ErrorMessage file_expected(std::string keyword) {
        return ErrorMessage(error_fields::FileExpected{std::move(keyword)});
    }
    static ErrorMessage file_value_count(std::string keyword, std::uint64_t count) {
        return ErrorMessage(error_fields::FileValueCount{std::move(keyword), count});
    }
    static ErrorMessage file_bad_number(std::string text) {
        return ErrorMessage(error_fields::FileBadNumber{std::move(text)});
    }
    static ErrorMessage file_not_of_kind(FormatKind kind) { return ErrorMessage(error_fields::FileNotOfKind{kind}); }
    static ErrorMessage file_needs_newer(FormatKind kind, std::uint32_t version) {
        return ErrorMessage(error_fields::FileNeedsNewer{kind, version});
    }
    static ErrorMessage file_already_read(FormatKind kind) { return ErrorMessage(error_fields::FileAlreadyRead{kind}); }
    static ErrorMessage file_bad_character(std::string text) {
        return ErrorMessage(error_fields::FileBadCharacter{std::move(text)});
    }
    static ErrorMessage file_glyph_row(std::uint32_t width) { return ErrorMessage(error_fields::FileGlyphRow{width}); }
    static ErrorMessage file_bad_color(std::string text) {
        return ErrorMessage(error_fields::FileBadColor{std::move(text)});
    }
    static ErrorMessage file_cell_shape(std::string text) {
        return ErrorMessage(error_fields::FileCellShape{std::move(text)});
    }
    static ErrorMessage file_mirror_syntax(MirrorAxis axis, std::string text) {
        return ErrorMessage(error_fields::FileMirrorSyntax{axis, std::move(text)});
    }
    static ErrorMessage file_mirror_outside(MirrorAxis axis, std::uint32_t place, std::uint32_t max) {
        return ErrorMessage(error_fields::FileMirrorOutside{axis, place, max});
    }
    static ErrorMessage file_group_state(std::string text) {
        return ErrorMessage(error_fields::FileGroupState{std::move(text)});
    }
    static ErrorMessage file_motion_property(std::string text) {
        return ErrorMessage(error_fields::FileMotionProperty{std::move(text)});
    }
    static ErrorMessage file_motion_curve(std::string text) {
        return ErrorMessage(error_fields::FileMotionCurve{std::move(text)});
    }
    static ErrorMessage file_motion_value(std::string text) {
        return ErrorMessage(error_fields::FileMotionValue{std::move(text)});
    }
    static ErrorMessage file_motion_frame(std::uint64_t frame, std::uint64_t frames) {
        return ErrorMessage(error_fields::FileMotionFrame{frame, frames});
    }
    static ErrorMessage file_effect_line(std::string text) {
        return ErrorMessage(error_fields::FileEffectLine{std::move(text)});
    }
    static ErrorMessage file_effect_param(std::string text) {
        return ErrorMessage(error_fields::FileEffectParam{std::move(text)});
    }
    // Layer, then frame. Both parameters have the same type, so file_expected_cel(4, 1) for layer
    // 1 and frame 4 would compile and name the wrong pair.
    static ErrorMessage file_expected_cel(std::uint64_t layer, std::uint64_t frame) {
        return ErrorMessage(error_fields::FileExpectedCel{layer, frame});
    }
    // Expected first, found second: for 16 due and 14 read, the call is file_cell_count(16, 14).
    static ErrorMessage file_cell_count(std::uint64_t expected, std::uint64_t found) {
        return ErrorMessage(error_fields::FileCellCount{expected, found});
    }
    static ErrorMessage file_bad_cell(std::string token) {
        return ErrorMessage(error_fields::FileBadCell{std::move(token)});
    }
    static ErrorMessage file_visibility(std::string text) {
        return ErrorMessage(error_fields::FileVisibility{std::move(text)});
    }
    static ErrorMessage file_reference_width(std::uint32_t max) {
        return ErrorMessage(error_fields::FileReferenceWidth{max});
    }
    static ErrorMessage file_reference_position(std::int32_t max) {
        return ErrorMessage(error_fields::FileReferencePosition{max});
    }
    static ErrorMessage fig_bad_code(std::string text) {
        return ErrorMessage(error_fields::FigBadCode{std::move(text)});
    }

    friend bool operator==(const ErrorMessage&, const ErrorMessage&) = default;
};

// An error in a text file: the 1-based line where reading stopped and why.
struct FormatError {
    // Goes into FormatLine unchanged, so the number stored here is the number the user reads.
    std::uint64_t line;
    // The cause without its line, so it can be inspected or compared alone; to_error_message joins
    // the two for display.
    ErrorMessage message;
    friend bool operator==(const FormatError&, const FormatError&) = default;
};

// The message a FormatError is shown as: FormatLine with both fields.
ErrorMessage to_error_message(FormatError error);

// The text of a message in the given language. Fixed texts are
// the static table texts; texts with values are built.
UiText error_text(const ErrorMessage& message, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_error(std::string& out, const ErrorMessage& message);

// "line {line}: {message}" in the current language.
std::string format_error_text(const FormatError& error);

// The words the texts write for these values.
std::string_view format_kind_word(FormatKind kind, Language language);
// Returns a view into a constant table that lasts as long as the program, so the caller need not
// copy it. An axis outside the enum fails before the table is read.
std::string_view mirror_axis_word(MirrorAxis axis, Language language);
// Gives the wording alone, without the GIF sentence that error_text puts round it. For a
// GifInternal message this is the value that fills {0}.
std::string_view gif_fault_text(GifFault fault, Language language);

// The kind's name, then for kinds with values the field names and values in
// braces; for internal failure reports only.
std::string_view kind_name(ErrorMessageKind kind);
// Independent of the language. TooManyCells with 5 cells, a limit of 4 and no desktop limit gives
// TooManyCells { cells: 5, limit: 4, desktop_limit: None }; a kind without values gives its name
// alone.
std::string debug_form(const ErrorMessage& message);
// Writes FormatError as the outer name, where the converted message would say FormatLine, so a
// report shows which type was at hand: FormatError { line: 3, message: ReadTooBig { mib: 16 } }.
std::string debug_form(const FormatError& error);

}  // namespace quillmere::text
