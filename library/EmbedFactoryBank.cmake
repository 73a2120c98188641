# Writes a C++ source that defines FactoryBank::text and FactoryBank::size from
# the bytes of a bank file. Run as: cmake -DINPUT=<bank> -DOUTPUT=<cpp> -P EmbedFactoryBank.cmake
get_filename_component(inputName "${INPUT}" NAME)
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")

# Sixteen bytes to a line keep the generated source readable.
string(REPEAT "[0-9a-f]" 32 sixteenBytes)
string(REGEX REPLACE "(${sixteenBytes})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
string(REPLACE "\n" "\n    " bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${inputName} at build time; do not edit.
#include \"library/FactoryBank.h\"

namespace
{
const unsigned char factoryBankBytes[] = {
    ${bytes}0x00
};
} // namespace

namespace FactoryBank
{
const char* const text = reinterpret_cast<const char*> (factoryBankBytes);
const int size = ${byteCount};
} // namespace FactoryBank
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
