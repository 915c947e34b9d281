/*
 * Hands control straight to census::census_main(), passing no command-line arguments on.
 */
#include "census/census.h"

int main() { census::census_main(); }
