/* Control API of the emulated Kelvix instrument, for tests, tools and the
 * command-line program. Exported by libkvxhw.so next to the kvxhw_* library
 * functions. `resource` is an instrument descriptor as kvxhw_init takes it;
 * the instrument behind it is created on first use. See emulator/README.md
 * for the keys of kvxhw_emu_set and the instrument's behaviour. */
#ifndef KVX_EMULATOR_KVXHW_EMU_H
#define KVX_EMULATOR_KVXHW_EMU_H

#include "kvxhw.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every emulated instrument and every session. */
KVXHW_API void kvxhw_emu_reset(void);

/* Sets a property of the instrument (created if needed), before or after it
 * is opened. Unknown key or bad value: a negative status, nothing changed. */
KVXHW_API ViStatus kvxhw_emu_set(const char* resource, const char* key, const char* value);

/* The next `count` calls of `function` on that instrument return `status`
 * and change nothing; count -1 keeps failing until called again with 0. */
KVXHW_API ViStatus kvxhw_emu_fail(const char* resource, const char* function, ViStatus status, int count);

/* As kvxhw_emu_fail, but the first `skip` calls of `function` (0 or more)
 * pass untouched before the `count` failing ones, so that one call in the
 * middle of an operation can be made to fail. */
KVXHW_API ViStatus kvxhw_emu_fail_after(const char* resource, const char* function, int skip, ViStatus status,
                                        int count);

/* Calls of `function` ("*" for all) on that instrument since the log was
 * last cleared, failed and refused calls included. -1 for a bad argument. */
KVXHW_API int kvxhw_emu_call_count(const char* resource, const char* function);

/* The call log, one call per line ("name arg arg..."). Returns the size
 * needed including the terminating zero; writes at most `size` bytes, always
 * terminated when size > 0. -1 for a bad resource. */
KVXHW_API int kvxhw_emu_call_log(const char* resource, char* buffer, int size);

KVXHW_API void kvxhw_emu_clear_log(const char* resource);

/* Advances the virtual clock (see the `clock` key) by `seconds` >= 0. */
KVXHW_API ViStatus kvxhw_emu_advance(const char* resource, double seconds);

/* A LAN event `event_id` arrives on LAN source `lan` (0-7) now. */
KVXHW_API ViStatus kvxhw_emu_lan_event(const char* resource, int lan, const char* event_id);

/* The same event sent in LXI domain `domain` (0-255): an instrument set to
 * another domain ignores it. -1 stands for the instrument's own domain. */
KVXHW_API ViStatus kvxhw_emu_lan_event_in_domain(const char* resource, int lan, const char* event_id, int domain);

#ifdef __cplusplus
}
#endif

#endif
