#pragma once

// Qt orders a queued hand-over between a worker and the main thread with a
// lock of its own that the thread sanitizer cannot see, as Qt is not built
// with it. These calls show it that order at our own hand-overs; in a build
// without the sanitizer they are nothing.

#if defined(__SANITIZE_THREAD__)
#define MS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MS_THREAD_SANITIZER 1
#endif
#endif

#ifdef MS_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
extern "C" {
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif

namespace HandOverAnnotations {

// Everything written before release() on one side is seen after acquire()
// of the same order on the other.
inline void release(const void* order)
{
#ifdef MS_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(order));
#else
    (void)order;
#endif
}

inline void acquire(const void* order)
{
#ifdef MS_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(order));
#else
    (void)order;
#endif
}

// Around Qt's own queuing of a call, whose argument copies are written after
// any release of ours and read by the other side before any acquire. Despite
// its name the sanitizer's region leaves out every access of the calling
// thread, its reads as well as its writes, until the end.
inline void ignoreWritesBegin()
{
#ifdef MS_THREAD_SANITIZER
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
}

inline void ignoreWritesEnd()
{
#ifdef MS_THREAD_SANITIZER
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#endif
}

} // namespace HandOverAnnotations
