/*
 * Requests pile up by OR in one global byte, so repeating one changes nothing: wakeAll, index 2,
 * adds 2 << 2 = 8.
 */
#include "runtime/flags.h"

char global_bor_bitmap = 0;

void clearBits() { global_bor_bitmap = 0; }

void setBit(int b) { global_bor_bitmap |= static_cast<char>((2 << b) & 0xFF); }

int getBit(int b, char bits) { return (static_cast<int>(bits) & (2 << b)) != 0 ? 1 : 0; }

void hasMsg() { setBit(BIT_HAS_MSG); }

void forceTerminate() { setBit(BIT_FORCE_TERMINATE); }

void wakeAll() { setBit(BIT_WAKE_ALL); }
