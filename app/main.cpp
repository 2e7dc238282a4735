/*
 * Hands the process straight to ProgramMain, whose answer is the exit code.
 */
#include "app/ProgramMain.h"

int main(int argc, char** argv)
{
    return zarn::ProgramMain(argc, argv);
}
