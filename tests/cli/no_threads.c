/* Preloaded into a program to stand for a system that gives it no more threads (a limit on the
   user's or the container's processes reached): every pthread_create fails with EAGAIN. */
#include <errno.h>
#include <pthread.h>

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  (void)thread;
  (void)attributes;
  (void)start;
  (void)argument;
  return EAGAIN;
}
