# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DFUNCTION=NAME [-DHEADER=PATH] -P embed_file.cmake
#
# Writes the same source as selka-embed, for a build whose programs cannot run where it is built
# (the web build, whose selka-embed would be WebAssembly). HEADER declares the function, in
# namespace selka: assets/artwork/embedded.h unless given.
if(NOT HEADER)
    set(HEADER assets/artwork/embedded.h)
endif()
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 24 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
    "// Generated from ${INPUT} by embed_file.cmake.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace selka {\nnamespace {\n"
    "constexpr std::uint8_t ${FUNCTION}_bytes[${size}] = {\n${bytes}\n};\n"
    "} // namespace\n\n"
    "std::span<const std::uint8_t> ${FUNCTION}() { return ${FUNCTION}_bytes; }\n\n"
    "} // namespace selka\n")
