// Runs the real option parser on one command line, for the shell's tests:
// the choices it made and what it printed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "shell/options.h"

inline std::string readBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

inline OptionsResult parse(std::vector<std::string> words, ProgramOptions& options, std::string& err,
                           std::string* out = nullptr) {
  words.insert(words.begin(), "zenvalo");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::FILE* outFile = std::tmpfile();
  std::FILE* errFile = std::tmpfile();
  const OptionsResult result =
      parseProgramOptions(static_cast<int>(words.size()), argv.data(), options, outFile, errFile);
  err = readBack(errFile);
  if (out != nullptr) *out = readBack(outFile);
  std::fclose(outFile);
  std::fclose(errFile);
  return result;
}
