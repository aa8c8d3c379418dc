#pragma once

#include <string>

// The full path of the program that a bare name starts from the PATH: the first folder of the
// PATH that holds an executable file of that name. Empty when there is none.
std::string FindProgramOnPath(const std::string& szName);
