# Qt's headers, parsed once per build instead of once per source file: one
# precompiled header for the libraries and the application, one (with Qt Test)
# for the tests, each reused by every target built with the same flags.
# Note that a file then compiles even when it misses one of these includes;
# a build with -DNORVANE_PCH=OFF shows such a file.
if(NORVANE_FUZZ)
  # libFuzzer instrumentation differs between targets, and clang refuses a
  # precompiled header made with other options.
  set(norvane_pch_default OFF)
else()
  set(norvane_pch_default ON)
endif()
option(NORVANE_PCH "Precompile Qt's headers" ${norvane_pch_default})

# The libraries free of widgets take Qt Core's and Qt Gui's headers alone: a
# widget header there would let a widget in unseen.
set(NORVANE_CORE_PCH_HEADERS
  <memory> <functional> <optional> <vector> <algorithm>
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
  <QtCore/QHash> <QtCore/QList> <QtCore/QObject> <QtCore/QPointer> <QtCore/QRegularExpression>
  <QtCore/QSet> <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QUrl> <QtCore/QVariant>
  <QtGui/QAction> <QtGui/QColor> <QtGui/QFont> <QtGui/QKeyEvent> <QtGui/QTextCursor>
  <QtGui/QTextDocument>)
set(NORVANE_PCH_HEADERS ${NORVANE_CORE_PCH_HEADERS}
  <QtWidgets/QApplication> <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QMainWindow> <QtWidgets/QMenu> <QtWidgets/QPushButton> <QtWidgets/QTableView>
  <QtWidgets/QTextEdit> <QtWidgets/QBoxLayout> <QtWidgets/QWidget>)
set(NORVANE_TEST_PCH_HEADERS ${NORVANE_PCH_HEADERS}
  <QtCore/QTemporaryDir> <QtTest/QSignalSpy> <QtTest/QTest>)

# The first target given a kind of header makes it; the others reuse that one.
# kind: "core" (Qt Core and Qt Gui, for the libraries free of widgets), "app"
# (Qt Widgets and the other modules) or "test" (the same and Qt Test).
function(norvane_precompile target kind)
  if(NOT NORVANE_PCH)
    return()
  endif()
  # A header made with other flags is skipped without a word, and the build
  # quietly slows down: say so (an error in the test build).
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  get_property(owner GLOBAL PROPERTY norvane_pch_owner_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  if(kind STREQUAL "test")
    set(headers ${NORVANE_TEST_PCH_HEADERS})
  elseif(kind STREQUAL "core")
    set(headers ${NORVANE_CORE_PCH_HEADERS})
  else()
    set(headers ${NORVANE_PCH_HEADERS})
  endif()
  list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY norvane_pch_owner_${kind} ${target})
endfunction()
