# Precompiled headers: the standard library, JSON, Qt and GoogleTest headers
# that nearly every source file of a kind includes, parsed once per kind
# instead of once per file. Only headers from outside the project go in, so
# editing our own headers rebuilds no more than before.
#
# One header set per kind of target: a precompiled header is only used with
# the macros and code-generation flags it was made with (Qt's targets build
# position-independent code, the core does not; the widget targets define
# QT_WIDGETS_LIB). Targets of the same kind share one (REUSE_FROM).
option(QUARN_PRECOMPILED_HEADERS "Precompile the headers most sources include" ON)

set(QUARN_PCH_STD
  <algorithm> <array> <chrono> <cstddef> <cstdint> <cstdlib> <filesystem> <functional> <map> <memory>
  <optional> <set> <string> <string_view> <system_error> <utility> <variant> <vector>)

set(QUARN_PCH_HEADERS_core ${QUARN_PCH_STD} <nlohmann/json.hpp>)

set(QUARN_PCH_HEADERS_qt ${QUARN_PCH_STD}
  <QCoreApplication> <QFile> <QFileInfo> <QObject> <QPointer> <QProcess> <QSocketNotifier> <QString>
  <QStringList> <QTimer> <QDBusConnection> <QDBusMessage>)

set(QUARN_PCH_HEADERS_widgets ${QUARN_PCH_HEADERS_qt} <cmath>
  <QAbstractButton> <QApplication> <QColor> <QEvent> <QFont> <QFontMetricsF> <QGraphicsOpacityEffect>
  <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QMenu> <QMouseEvent> <QPainter> <QPainterPath>
  <QScreen> <QScrollArea> <QScrollBar> <QVBoxLayout> <QWidget>)

set(QUARN_PCH_HEADERS_tests ${QUARN_PCH_HEADERS_qt} <fstream> <thread> <gtest/gtest.h>)

set(QUARN_PCH_HEADERS_widget_tests ${QUARN_PCH_HEADERS_widgets} <fstream> <thread> <gtest/gtest.h>)

# quarn_precompile(<target> <kind>): <target> makes the precompiled header
# of <kind> (core, qt, widgets, tests, widget_tests).
function(quarn_precompile target kind)
  if(QUARN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${QUARN_PCH_HEADERS_${kind}})
  endif()
endfunction()

# quarn_precompile_like(<target> <other>): <target> uses the precompiled
# header <other> made. Both must have the same compile flags and the same
# macros, as far as the header's code sees them.
function(quarn_precompile_like target other)
  if(QUARN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()
