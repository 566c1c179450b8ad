/*
 * Hands the command line to ejecutar_varnel, whose result becomes the exit code.
 */
#include "arranque.h"

int main(int argc, char** argv) { return varnel::ejecutar_varnel(argc, argv); }
