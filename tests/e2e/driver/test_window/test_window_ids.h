// Control IDs of zemdrive_testwin.exe's dialog (shared by its resource
// script and its code; the self-test script names the same numbers).
#pragma once

#define IDD_TEST_WINDOW 100
#define IDC_PRESS 1001    // push button: counts presses
#define IDC_AGREE 1002    // check box: enables Next (IDOK) while ticked
#define IDC_NAME 1003     // edit box
#define IDC_STATUS 1004   // static text: what happened last
#define IDC_LATE 1005     // static text, shown 300 ms after start
#define IDC_FOLDER 1006   // static text: the current folder at start
