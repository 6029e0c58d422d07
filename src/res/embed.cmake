# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -DHEADER=res/tables.h -P embed.cmake
# Writes a source file that defines SYMBOL as a span over INPUT's bytes, so
# the program carries its icon as an executable carries its resources.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
set(bytes "")
set(column 0)
math(EXPR last "${length} - 2")
if(length GREATER 0)
  foreach(pos RANGE 0 ${last} 2)
    string(SUBSTRING "${hex}" ${pos} 2 byte)
    string(APPEND bytes "0x${byte},")
    math(EXPR column "${column} + 1")
    if(column EQUAL 16)
      string(APPEND bytes "\n    ")
      set(column 0)
    endif()
  endforeach()
endif()
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Made by the build from ${name}; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace {\nconst unsigned char kBytes[] = {\n    ${bytes}\n};\n}  // namespace\n\n"
  "const std::span<const unsigned char> ${SYMBOL} = kBytes;\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
