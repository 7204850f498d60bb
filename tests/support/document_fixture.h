// The fixture of the document tests: a fresh untitled, clean document in a
// real editor window, a robot for its questions and dialogs, and a folder.
#pragma once

#include "document.h"
#include "editor_window.h"
#include "file_calls.h"
#include "robot.h"
#include "test_files.h"

#include <gtest/gtest.h>

// The document as the user sees it: text, path, change flag and caption.
struct Snapshot {
    std::string text, path;
    int modified;
    std::string caption;
    bool operator==(const Snapshot& other) const
    {
        return text == other.text && path == other.path && modified == other.modified
            && caption == other.caption;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Snapshot& document)
{
    return out << "text \"" << document.text.substr(0, 200) << "\" (" << document.text.size() << " bytes), path \""
               << document.path << "\", modified " << document.modified << ", caption \"" << document.caption
               << "\"";
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DocumentPath[0] = '\0';
        DocumentModified = 0;
        window = CreateEditorWindow();
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        robot.ExpectScriptDone();
        DestroyEditorWindow(window);
    }

    Snapshot Document() const { return {EditorText(window), DocumentPath, DocumentModified, Caption(window)}; }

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

// The same for tests that stand in for file calls: the table holds the
// platform's own calls again after each test, wherever it stopped.
class FileCallsTest : public DocumentTest {
protected:
    void TearDown() override
    {
        FileSystem = real;
        DocumentTest::TearDown();
    }

    const FileCalls real = FileSystem;
};
