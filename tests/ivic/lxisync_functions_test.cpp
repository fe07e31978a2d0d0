// (being written)
#include "support.h"
