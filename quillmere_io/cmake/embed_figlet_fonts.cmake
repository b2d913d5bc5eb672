# Writes the built-in big-text font table: the template with every font file
# of DATA_DIR embedded as a char array. Run with cmake -P and
# -DTEMPLATE=... -DDATA_DIR=... -DOUTPUT=... -DFILES="a.flf;b.tlf".
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" FILES "${FILES}")
set(arrays "")
foreach(file IN LISTS FILES)
  string(REGEX REPLACE "\\.[^.]*$" "" stem "${file}")
  file(READ "${DATA_DIR}/${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Break the initialiser into lines of 16 bytes.
  string(REGEX REPLACE "(('[^']+',){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "constexpr char BYTES_${stem}[] = {\n${bytes}};\n")
  string(APPEND arrays "constexpr std::string_view TEXT_${stem}{BYTES_${stem}, sizeof BYTES_${stem}};\n\n")
endforeach()
file(READ "${TEMPLATE}" content)
string(REPLACE "@FONT_ARRAYS@" "${arrays}" content "${content}")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
