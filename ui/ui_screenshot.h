// The screenshot key's file names and messages, apart from SDL so they can
// be tested alone. A picture is named by the local date and time it was
// taken; a second one within the same second gets "-2", "-3", ... .
#pragma once

#include <ctime>
#include <string>

// "Velsora-2026-12-16_14-05-09.png", or with "-N" before ".png" for attempt
// N >= 2.
std::string uiScreenshotName(const std::tm& local, int attempt);

// Makes `folder` and every missing folder above it (mode 0700 for those it
// makes). False with the reason in `error` when it cannot be a folder.
bool uiMakeFolders(const std::string& folder, std::string& error);

// A free path in `folder` for a picture taken at `local` (the folder made
// when missing); empty with the reason in `error` when none can be had.
std::string uiScreenshotPath(const std::string& folder, const std::tm& local, std::string& error);
