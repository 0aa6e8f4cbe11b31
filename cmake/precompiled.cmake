# Three precompiled headers, each built once and shared by every target of its level:
#   velmora_pch_core     Qt Core and the standard library (platform, db, sqltext)
#   velmora_pch_widgets  adds Qt Gui and Widgets (core, ui and the window layers)
#   velmora_pch_tests    adds GoogleTest and QtTest (test programs)
# A target takes one with velmora_use_pch(<target> core|widgets|tests). The headers listed are
# those most of the sources include; the rest are read as usual.
set(VELMORA_PCH_CORE
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
  <QObject> <QPointer> <QRegularExpression> <QScopeGuard> <QSet> <QString> <QStringDecoder>
  <QStringList> <QTimer> <QVariant>
  <algorithm> <functional> <map> <memory> <optional> <stdexcept> <string> <utility> <vector>)
set(VELMORA_PCH_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QClipboard> <QComboBox> <QDialog> <QFileDialog>
  <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit>
  <QListWidget> <QMdiSubWindow> <QMenu> <QPainter> <QPushButton> <QSplitter> <QTabWidget>
  <QToolBar> <QToolButton> <QVBoxLayout> <QWidget>)
# QtTest's own header stays out: it tests QT_TESTCASE_BUILDDIR, which QtTest's target defines as
# each test program's folder, so one header could not serve every folder.
set(VELMORA_PCH_TESTS <gtest/gtest.h>)

function(velmora_pch_target name)
  # An object library of one empty file: its only product is the precompiled header.
  # Written only when missing or different, so that configuring again leaves every file that
  # takes the header up to date.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/${name}.cpp CONTENT "")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

find_package(GTest QUIET)
if(VELMORA_PCH)
  velmora_pch_target(velmora_pch_core Qt6::Core)
  target_precompile_headers(velmora_pch_core PRIVATE ${VELMORA_PCH_CORE})
  velmora_pch_target(velmora_pch_widgets Qt6::Widgets)
  target_precompile_headers(velmora_pch_widgets PRIVATE ${VELMORA_PCH_CORE} ${VELMORA_PCH_WIDGETS})
  velmora_pch_target(velmora_pch_tests Qt6::Widgets GTest::gtest)
  target_precompile_headers(velmora_pch_tests PRIVATE ${VELMORA_PCH_CORE} ${VELMORA_PCH_WIDGETS}
    ${VELMORA_PCH_TESTS})
  # Its users compile at -O0 (below), and GCC refuses a header precompiled at another level.
  target_compile_options(velmora_pch_tests PRIVATE -O0)
endif()

# velmora_use_pch(<target> core|widgets|tests)
# Test code (the `tests` level) needs no speed of its own and compiles in about half the time
# at -O0 than at -O1; the program under test keeps its optimisation, and the sanitizers work
# as well on unoptimised code.
function(velmora_use_pch target level)
  if(level STREQUAL "tests")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(VELMORA_PCH)
    target_precompile_headers(${target} REUSE_FROM velmora_pch_${level})
  endif()
endfunction()
