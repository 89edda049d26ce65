# A thin front to the CMake presets. Every command first installs the packages that it lacks.
JOBS ?= $(shell nproc)

.PHONY: test test-windows sanitize lint clean

# $(call build,<preset>) and $(call check,<preset>), which also runs the tests.
build = cmake --preset $(1) && cmake --build --preset $(1) --parallel $(JOBS)
check = $(call build,$(1)) && ctest --preset $(1) --parallel $(JOBS)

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

clean:
	rm -rf build
