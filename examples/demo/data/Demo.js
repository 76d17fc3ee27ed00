// The example demo. The framework creates a Demo, calls init() once to declare what is shown
// when, and then draws it every frame.
Demo.prototype.init = function() {
};
