// The POSIX thread calls the C++ runtime makes in the stub (guards of
// function-local statics, per-thread exception state, the exception memory
// pool), on Windows primitives. The toolchain's thread library answers them
// with 31 KB of code for features the stub never uses. The stub runs its C++
// code on one thread, so per-thread values need no destructors at thread exit.
#include <pthread.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

// A mutex or condition holds its static initialiser (negative) or zero until
// first use, then the address of the Windows object made for it.
bool Made(intptr_t value) {
    return value != 0 && value != GENERIC_INITIALIZER && value != GENERIC_ERRORCHECK_INITIALIZER &&
           value != GENERIC_RECURSIVE_INITIALIZER;
}

template <typename Object, typename Make, typename Unmake>
Object* Publish(intptr_t* slot, Make make, Unmake unmake) {
    const intptr_t seen = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (Made(seen)) return reinterpret_cast<Object*>(seen);
    auto* object = static_cast<Object*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Object)));
    if (!object) return nullptr;
    make(object);
    intptr_t expected = seen;
    if (__atomic_compare_exchange_n(slot, &expected, reinterpret_cast<intptr_t>(object), false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return object;
    // Another thread made one first.
    unmake(object);
    HeapFree(GetProcessHeap(), 0, object);
    return reinterpret_cast<Object*>(expected);
}

CRITICAL_SECTION* SectionOf(pthread_mutex_t* m) {
    return Publish<CRITICAL_SECTION>(
        m, [](CRITICAL_SECTION* s) { InitializeCriticalSection(s); },
        [](CRITICAL_SECTION* s) { DeleteCriticalSection(s); });
}

CONDITION_VARIABLE* ConditionOf(pthread_cond_t* c) {
    return Publish<CONDITION_VARIABLE>(
        c, [](CONDITION_VARIABLE* v) { InitializeConditionVariable(v); },
        [](CONDITION_VARIABLE*) {});
}

} // namespace

extern "C" {

int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t*) {
    *m = 0;
    return SectionOf(m) ? 0 : ENOMEM;
}

int pthread_mutex_destroy(pthread_mutex_t* m) {
    if (Made(*m)) {
        auto* section = reinterpret_cast<CRITICAL_SECTION*>(*m);
        DeleteCriticalSection(section);
        HeapFree(GetProcessHeap(), 0, section);
    }
    *m = 0;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    CRITICAL_SECTION* section = SectionOf(m);
    if (!section) return ENOMEM;
    EnterCriticalSection(section);
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* m) {
    if (!Made(*m)) return EPERM;
    LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(*m));
    return 0;
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    CONDITION_VARIABLE* condition = ConditionOf(c);
    CRITICAL_SECTION* section = SectionOf(m);
    if (!condition || !section) return ENOMEM;
    return SleepConditionVariableCS(condition, section, INFINITE) ? 0 : EINVAL;
}

int pthread_cond_broadcast(pthread_cond_t* c) {
    CONDITION_VARIABLE* condition = ConditionOf(c);
    if (!condition) return ENOMEM;
    WakeAllConditionVariable(condition);
    return 0;
}

// 0 not run, 1 running, 2 done.
int pthread_once(pthread_once_t* once, void (*run)(void)) {
    if (__atomic_load_n(once, __ATOMIC_ACQUIRE) == 2) return 0;
    long expected = 0;
    if (__atomic_compare_exchange_n(once, &expected, 1, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
        run();
        __atomic_store_n(once, 2, __ATOMIC_RELEASE);
        return 0;
    }
    while (__atomic_load_n(once, __ATOMIC_ACQUIRE) != 2)
        SwitchToThread();
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*)(void*)) {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return EAGAIN;
    *key = index;
    return 0;
}

void* pthread_getspecific(pthread_key_t key) {
    // TlsGetValue clears the last error on success; callers may still need it.
    const DWORD error = GetLastError();
    void* value = TlsGetValue(key);
    SetLastError(error);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value) {
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}

} // extern "C"
