// The end of a command-line program's output: a program whose result did not reach standard
// output (a full disk, a closed pipe) has failed, whatever it printed before.
#ifndef OSTRIN_TOOLS_STANDARD_OUTPUT_H_
#define OSTRIN_TOOLS_STANDARD_OUTPUT_H_

// Flushes standard output. Returns status when everything written to it has been delivered;
// otherwise prints "<program>: failed to write standard output" (with the reason when the system
// still gives it) to standard error and returns 255.
int finishStandardOutput(const char* program, int status);

#endif  // OSTRIN_TOOLS_STANDARD_OUTPUT_H_
