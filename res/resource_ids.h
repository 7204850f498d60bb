// The numbers by which the code and the resource script name commands and
// resources. Shared by res/scrivet.rc and src/; written by hand.
#pragma once

// Menu and accelerator commands
#define CMD_FILE_OPEN       32771
#define CMD_FILE_NEW        32772
#define CMD_FILE_SAVE       32773
#define CMD_FILE_SAVE_AS    32774
#define CMD_HELP_ABOUT      104
#define CMD_FILE_EXIT       105

// Resources (kinds keep equal numbers apart)
#define RES_ABOUT_DIALOG    103
#define RES_ICON_LARGE      107
#define RES_ICON_SMALL      108
#define RES_MAIN_MENU       109
#define RES_ACCELERATORS    109

// Strings
#define STR_APP_TITLE       103
#define STR_WINDOW_CLASS    109

// Controls of the About box
#define ABOUT_ICON_ID       2
