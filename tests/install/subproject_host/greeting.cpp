/*
 * Supplies the greeting that main.cpp declares and prints, from a separate file.
 */
#include <string>

std::string greeting() { return "host"; }
