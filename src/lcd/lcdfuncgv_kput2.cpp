/*
 * Reuses the whole of gv_kput's text path and differs only in the argument to put.
 */
#include "lcd/lcdfuncgv_kput2.h"

int LcdFuncGv_kput2::callLcdFunc() {
    return put(true);
}
