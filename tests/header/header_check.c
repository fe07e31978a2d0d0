/* kvx.h from the oldest languages it promises: this file is built as C89
 * and, through header_check_cpp98.cpp, as C++98, both -pedantic, and runs
 * a few calls that need no instrument. */
#include <stdio.h>
#include <string.h>

#include <kvx.h>

int main(void) {
    ViChar text[256];
    ViInt32 conversions[2];
    int failures = 0;
    conversions[0] = KVX_VAL_EU_CONVERSION_TYPE_K;
    conversions[1] = KVX_VAL_FILTER_FREQUENCY_1KHZ;
    if (kvx_error_message(VI_NULL, KVX_ERROR_INVALID_VALUE, text) != VI_SUCCESS ||
        strncmp(text, "Invalid value", 13) != 0) {
        printf("kvx_error_message: \"%s\"\n", text);
        ++failures;
    }
    if (kvx_GetAttributeViString(VI_NULL, "", KVX_ATTR_SPECIFIC_DRIVER_PREFIX, (ViInt32)sizeof text, text) !=
            VI_SUCCESS ||
        strcmp(text, "kvx") != 0) {
        printf("driver prefix: \"%s\"\n", text);
        ++failures;
    }
    return failures + (conversions[0] == 2 && conversions[1] == 5 ? 0 : 1);
}
