// Resource numbers of the installer and uninstaller programs, shared by the
// resource scripts and the code.
#pragma once

#define ZEM_IDI_APP 128              // the application icon
#define ZEM_IDD_MAIN 102             // the hidden main dialog
#define ZEM_IDR_SETUP_MODULE_DATA 129
#define ZEM_IDR_SETUP_MODULE_XML 130
#define ZEM_IDR_PRODUCT_DATA 131
#define ZEM_IDR_PRODUCT_XML 132
// Each package's SHA-256 (catalog, then data; resource type "SHA256", see
// cmake/package_hash.cmake), checked at start (app/package_check.h).
#define ZEM_IDR_SETUP_MODULE_HASH 133
#define ZEM_IDR_PRODUCT_HASH 134
