#include "shooter/main/entry.h"

int main(int argc, char** argv) { return qn::run_program(argc, argv); }
