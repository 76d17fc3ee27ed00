/*
 * CatmullRomSpline.js - a smooth curve through a list of points {x, y, z}.
 *
 *     var spline = new CatmullRomSpline();
 *     var points = spline.calculateSpline([{x: 0, y: 0, z: 0}, {x: 1, y: 2, z: 0},
 *                                          {x: 3, y: 1, z: 0}], 20);
 *
 * Each of the n - 1 segments is sampled `precision` times including both of its end points, so
 * the result has (n - 1) * precision points and every inner point appears twice.
 */

var CatmullRomSpline = function () {
    this.outputPath = null;
};

// The point at parameter p (0...1) on the segment from path[i] to path[i + 1] of the uniform
// Catmull-Rom spline. A missing coordinate counts as 0.
CatmullRomSpline.prototype.interpolate = function (path, i, p) {
    var n = path.length;
    var p0 = path[Math.max(0, i - 1)];
    var p1 = path[i];
    var p2 = path[Math.min(i + 1, n - 1)];
    var p3 = path[Math.min(i + 2, n - 1)];

    var p2p = p * p;
    var p3p = p2p * p;
    var f1 = -0.5 * p3p + p2p - 0.5 * p;
    var f2 = 1.5 * p3p - 2.5 * p2p + 1.0;
    var f3 = -1.5 * p3p + 2.0 * p2p + 0.5 * p;
    var f4 = 0.5 * p3p - 0.5 * p2p;

    function coordinate(name) {
        return (p0[name] || 0) * f1 + (p1[name] || 0) * f2 + (p2[name] || 0) * f3 + (p3[name] || 0) * f4;
    }
    return {x: coordinate("x"), y: coordinate("y"), z: coordinate("z")};
};

CatmullRomSpline.prototype.calculateSpline = function (path, precision) {
    if (!Utils.isArray(path) || path.length < 3) {
        debugErrorPrint("Spline path must be an array that contains vector data");
        this.outputPath = [];
        return [];
    }
    // Each segment needs both end points, and the step 1 / (precision - 1) needs precision > 1.
    if (typeof precision !== "number" || !(precision >= 2) || Math.floor(precision) !== precision) {
        debugErrorPrint("Spline precision must be a whole number of at least 2, got '" + precision + "'");
        this.outputPath = [];
        return [];
    }

    var output = [];
    for (var i = 0; i < path.length - 1; i++) {
        for (var j = 0; j < precision; j++) {
            output.push(this.interpolate(path, i, j / (precision - 1)));
        }
    }
    this.outputPath = output;
    return output;
};

// The curve of the last calculateSpline call (the argument is not used).
CatmullRomSpline.prototype.getSpline = function (path) {
    return this.outputPath;
};
