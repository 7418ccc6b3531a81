// A save of the ranking that fails is never silent: the save prints one line
// on stderr naming the file and the reason, and hands "FILE: REASON" to the
// handler set here, so the entry can also show it to the player in the
// window. Null (the default) means stderr only.
#pragma once

using SaveFailureHandler = void (*)(const char* message);

void setSaveFailureHandler(SaveFailureHandler handler);
