/* The registry: Windows-style keys and values kept in one file per user (see
 * platform/com/README.md for its location and format). Functions return
 * Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ...). The ...W
 * functions take UTF-16 names and string data, the ...A functions UTF-8. */
#ifndef KVXCOM_REGISTRY_H
#define KVXCOM_REGISTRY_H

#include <kvxcom/errors.h>
#include <kvxcom/types.h>

KVX_EXTERN_C_BEGIN

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define DELETE_ACCESS 0x00010000
#define READ_CONTROL_ACCESS 0x00020000
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

KVXCOM_API LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
KVXCOM_API LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
KVXCOM_API LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                                LPDWORD lpdwDisposition);
KVXCOM_API LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                                LPDWORD lpdwDisposition);
KVXCOM_API LONG RegCloseKey(HKEY hKey);

/* String data of the W functions is UTF-16 with its terminator, of the A
 * functions UTF-8 with its terminator; other types are raw bytes. */
KVXCOM_API LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData);
KVXCOM_API LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData);
KVXCOM_API LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                               DWORD cbData);
KVXCOM_API LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                               DWORD cbData);
KVXCOM_API LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
KVXCOM_API LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

/* RegDeleteKey removes a key without subkeys; RegDeleteTree removes the
 * subkey's whole tree (or, with a null subkey, everything below hKey). */
KVXCOM_API LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
KVXCOM_API LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
KVXCOM_API LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
KVXCOM_API LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

/* Subkeys are enumerated in case-insensitive name order, values in the
 * order they were first set. Sizes are in characters without the
 * terminator on return, with it on entry, as on Windows. */
KVXCOM_API LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                              LPWSTR lpClass, LPDWORD lpcchClass, void* lpftLastWriteTime);
KVXCOM_API LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                              LPSTR lpClass, LPDWORD lpcchClass, void* lpftLastWriteTime);
KVXCOM_API LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                              LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
KVXCOM_API LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                              LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

/* Redirects a predefined key of this process to another open key (null
 * restores it); per-user registration maps HKEY_CLASSES_ROOT onto
 * HKEY_CURRENT_USER\Software\Classes this way. */
KVXCOM_API LONG RegOverridePredefKey(HKEY hKey, HKEY hNewHKey);

/* Where this process keeps its registry: a file path, or null to go back to
 * the default ($KVX_REGISTRY_FILE, else $XDG_DATA_HOME/kelvix/registry, else
 * ~/.local/share/kelvix/registry). Meant for tests and tools. */
KVXCOM_API void KvxSetRegistryFile(const char* path);
/* Copies the registry file path now in use into buffer (size bytes) and
 * returns the size it needs with its terminator; nothing is written when
 * that does not fit. */
KVXCOM_API DWORD KvxGetRegistryFile(char* buffer, DWORD size);

/* Groups this thread's registry changes into one update of the file, made
 * under the file's lock at the outermost KvxRegistryEndUpdate(TRUE) (FALSE
 * drops them). Other writers wait meanwhile. Nestable. */
KVXCOM_API LONG KvxRegistryBeginUpdate(void);
KVXCOM_API LONG KvxRegistryEndUpdate(BOOL commit);

KVX_EXTERN_C_END

#endif
