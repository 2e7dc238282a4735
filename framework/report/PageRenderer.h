#pragma once

class QPainter;

namespace zarn {

class PageModel;
class ReportMetrics;

// Paints one page of a laid-out report. The painter's transform must map one
// logical unit to a thousandth of an inch on its device (a zoomed preview adds
// its zoom to that); fonts are sized from the device's resolution to match.
class PageRenderer {
public:
    static void paint(QPainter& painter, const PageModel& model, int page);
    static void paint(QPainter& painter, const PageModel& model, int page, ReportMetrics& metrics);

    // Scales painter so that a unit is a thousandth of an inch at zoom.
    static void scaleToMils(QPainter& painter, double zoom = 1.0);
};

} // namespace zarn
