#pragma once

class LabServer;

// A whole lab at once: PCs, each from a loopback address of its own, arriving within a window
// start a run as Test does (waiting and trying again while the server is busy) and submit it as
// its sending does. Prints what each case got. Needs the throwaway server's folder
// (COURSEBOOK_LAB_SERVER_DIR) to let the addresses in. Non-zero when the set-up fails.
int benchBurst(int argc, char* argv[]);
