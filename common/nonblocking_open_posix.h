// Opening a name on POSIX hosts without waiting on a FIFO that has no other
// end or on a device, while a regular file under a lease (a file server's
// delegation) is still waited for, as any program's open waits for it.
// Used by the hosts' files that open inputs and targets.
#pragma once

// openat(directory, name, flags) with O_NONBLOCK, and O_NONBLOCK cleared from
// the descriptor it gives. Where that open meets a lease (EWOULDBLOCK) on a
// regular file, it is made again without O_NONBLOCK, which waits until the
// lease's holder lets go or the system breaks it. -1 with errno set.
int OpenWithoutWaitingOnAPipe(int directory, const char* name, int flags);
