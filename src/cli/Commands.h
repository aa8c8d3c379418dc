#pragma once

// The subcommands; each takes the words after its name and answers the exit code: 0 done,
// 1 the input cannot be used or the output cannot be written, 2 a usage error.
int RunInfo(int argc, char** argv);
int RunConvert(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunDevices(int argc, char** argv);
int RunPlay(int argc, char** argv);
int RunRecord(int argc, char** argv);
int RunLoad(int argc, char** argv);
int RunDctHeader(int argc, char** argv);
int RunSaveDct(int argc, char** argv);
int RunBookmarks(int argc, char** argv);
int RunAttachments(int argc, char** argv);
int RunRecover(int argc, char** argv);
int RunPedals(int argc, char** argv);
int RunPoll(int argc, char** argv);
int RunStatusFiles(int argc, char** argv);
int RunDispatch(int argc, char** argv);
int RunForwardDictation(int argc, char** argv);

inline constexpr int kExitUnusable = 1;
inline constexpr int kExitUsage = 2;
