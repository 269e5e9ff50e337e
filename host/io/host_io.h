// The stand-in host's I/O objects: buffered files, files beside another,
// byte windows and decoding layers. Every object answers the routine record
// of core/common/vw_io.h; its open routine makes objects of the four kinds.
#ifndef HOST_IO_HOST_IO_H
#define HOST_IO_HOST_IO_H

#include <stddef.h>

#include "core/common/vw_io.h"

#ifdef __cplusplus
extern "C" {
#endif

// A buffered file opened by name (kind 1); null when it cannot be opened,
// with errno saying why (EISDIR for a directory, ESPIPE for a pipe or
// device, EFBIG for a file too large for 32-bit positions).
VwIo* KordOpenFile(const char* path);

// An object over a private copy of the bytes that behaves like a kind 1 file
// (windows and decoding layers open on it; a file beside it cannot).
VwIo* KordOpenMemory(const void* data, size_t size);

// Why a decoding layer (or one below it) stopped before the end of its data,
// once a read has answered that; null for a layer that has not failed and
// for other objects.
const char* KordDecodeFailure(VwIo* io);

// Bounds the bytes each decoding layer opened below `io` (on it, or on
// windows and layers opened below it) delivers: a layer that reaches `bytes`
// ends its data there as failed (KordDecodeFailure says so). 0: no bound.
// Objects opened before the call keep the bound they had.
void KordSetDecodeBudget(VwIo* io, unsigned long long bytes);

// Closes any object made by the host (same as calling its close routine).
void KordClose(VwIo* io);

#ifdef __cplusplus
}
#endif

#endif
