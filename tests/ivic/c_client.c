/* Compiled as C: the public header must serve C programs. */
#include <kvx.h>

_Static_assert(sizeof(ViBoolean) == 2, "ViBoolean is 16-bit");
_Static_assert(sizeof(ViSession) == 4, "ViSession is 32-bit");

int kvx_c_client_error_message(ViStatus code, ViChar* text) {
    ViSession vi = VI_NULL;
    return (int)kvx_error_message(vi, code, text);
}
