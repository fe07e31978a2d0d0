// The C89 header check, compiled as C++98.
#include "header_check.c"
