# cmake -DIN=image.bin -DOUT=nativecode.cpp -P VelmoEmbed.cmake: the bytes as a C++ array.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from native/nativecode.s by velmo-as; do not edit.\n"
     "#include \"memory/nativecode.h\"\n\n"
     "const unsigned char nativecode[] = {\n${bytes}\n};\n"
     "const unsigned long nativecodeSize = ${size};\n")
file(RENAME ${OUT}.tmp ${OUT})
