/*
 * Answers the library's version as a string literal that the caller must not free.
 */
#include "office-control/ZarnOffice.h"

extern "C" const char* zarnOfficeVersion()
{
    return "0.1.0";
}
