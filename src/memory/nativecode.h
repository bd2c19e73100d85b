#pragma once

// The native code image, assembled from native/ at build time.
extern const unsigned char nativecode[];
extern const unsigned long nativecodeSize;
