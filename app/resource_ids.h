// Resource numbers of the installer and uninstaller programs, shared by the
// resource scripts and the code.
#pragma once

#define ZEM_IDI_APP 128              // the application icon
#define ZEM_IDD_MAIN 102             // the hidden main dialog
#define ZEM_IDR_SETUP_MODULE_DATA 129
#define ZEM_IDR_SETUP_MODULE_XML 130
#define ZEM_IDR_PRODUCT_DATA 131
#define ZEM_IDR_PRODUCT_XML 132
