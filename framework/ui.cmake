# The framework's window classes, which need the window system. Included by
# framework/CMakeLists.txt when PIXDECK_UI is on; links no Qt itself.
add_library(framework_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AfxInternal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AfxMessageBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AfxWinMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CCmdTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CCommandLineInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDataExchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDocTemplate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFormView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFrameWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRecentFileList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CScrollView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSingleDocTemplate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CStatic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CWinApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DDX.cpp
)
target_include_directories(framework_ui PUBLIC ${PIXDECK_TOP})
target_link_libraries(framework_ui PUBLIC framework_core winapi_user winapi_kernel)

# main() calls the framework's entry point; a separate library so that a
# program with a main of its own links the framework without it.
add_library(framework_main STATIC ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(framework_main PUBLIC framework_ui)
