# A thin front to the CMake presets. Every command first installs the packages that it lacks.
JOBS ?= $(shell nproc)

.PHONY: demo test test-windows sanitize lint bench clean

# $(call build,<preset>) and $(call check,<preset>), which also runs the tests.
build = cmake --preset $(1) && cmake --build --preset $(1) --parallel $(JOBS)
check = $(call build,$(1)) && ctest --preset $(1) --parallel $(JOBS)

demo:
	scripts/install-deps demo
	$(call build,release) --target demo ecat-sim
	scripts/with-segment -- build/release/examples/demo ecat0

test:
	scripts/install-deps test
	$(call check,release)

test-windows:
	scripts/install-deps windows
	$(call check,windows)

sanitize:
	scripts/install-deps test
	$(call check,asan)
	$(call check,tsan)

lint:
	scripts/install-deps lint
	cmake --preset release
	scripts/lint --jobs $(JOBS)

bench:
	scripts/install-deps bench
	$(call build,release) --target measure
	bench/run

clean:
	rm -rf build
