// The fixture of the document tests: a fresh untitled, clean document in a
// real editor window, a robot for its questions and dialogs, and a folder.
#pragma once

#include "document.h"
#include "editor_window.h"
#include "robot.h"
#include "test_files.h"

#include <gtest/gtest.h>

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DocumentPath[0] = '\0';
        DocumentModified = 0;
        window = CreateEditorWindow();
    }

    void TearDown() override
    {
        robot.ExpectScriptDone();
        DestroyWindow(window);
    }

    // Makes the document look as the user left it after editing a file.
    void EditedDocument(const std::string& path, const std::string& text)
    {
        lstrcpyA(DocumentPath, path.c_str());
        RefreshTitle(window);
        TypeIntoEditor(window, text);
    }

    Robot robot;
    TempFolder folder;
    HWND window = nullptr;
};
