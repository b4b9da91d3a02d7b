// The system's error number for the C library's last failing file call, which keys the
// platform's I/O error texts: errno on POSIX, the Windows error code on Windows.
#pragma once

namespace datafile {

void ClearIoError();
// The number of the last failure; the fallback when the call set none.
int LastIoError(int fallback);

}  // namespace datafile
