// The worker's flag byte, OR-reduced over all workers at every superstep head.
// Bit index b has the mask 2 << b; the lowest bit (0x01) belongs to no index and is never set.
// Bits set while a superstep computes are seen, in the reduced byte, at the next head only: the
// engine clears every worker's own byte there, and never when the loop ends.
#ifndef OSTRIN_RUNTIME_FLAGS_H_
#define OSTRIN_RUNTIME_FLAGS_H_

extern char global_bor_bitmap;

// Messages wait in incoming lists: the loop must not end at this head.
inline constexpr int BIT_HAS_MSG = 0;
// End the loop at this head, before anything computes.
inline constexpr int BIT_FORCE_TERMINATE = 1;
// Every vertex and block computes in this superstep, and this head makes no stop test.
inline constexpr int BIT_WAKE_ALL = 2;

void clearBits();
// b from 0 to 6.
void setBit(int b);
// 1 when `bits`, widened to int with its sign, shares a bit with 2 << b; otherwise 0. Tests the
// byte it is given (at a head, the reduced one), not the global.
int getBit(int b, char bits);
void hasMsg();
void forceTerminate();
void wakeAll();

#endif  // OSTRIN_RUNTIME_FLAGS_H_
