# A thin front to the CMake presets. Every command first installs the packages that it lacks.
JOBS ?= $(shell nproc)
# 0 is a short search that is the same every time.
FUZZ_SECONDS ?= 0
SOAK_SECONDS ?= 600

.PHONY: demo test test-windows test-wine-wire sanitize lint fuzz soak soak-short bench clean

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

# Not part of CI: a round trip through Wine's wpcap.dll comes too close to the stack's time-outs.
test-wine-wire:
	scripts/install-deps demo windows
	$(call build,release) --target ecat-sim
	$(call build,windows) --target demo
	WINEPATH=$(CURDIR)/build/windows scripts/with-segment -- \
		scripts/run-windows --wire build/windows/examples/demo.exe ecat0 >build/windows/demo.out
	grep '^==' build/windows/demo.out | tr -d '\r' | diff tests/examples/demo.expected -
	@grep '^==' build/windows/demo.out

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

fuzz:
	scripts/install-deps fuzz
	$(call build,fuzz)
	scripts/fuzz $(FUZZ_SECONDS)

soak:
	scripts/install-deps test
	$(call build,release) --target soak_test
	scripts/soak $(SOAK_SECONDS)

# Three seeds side by side, for a few minutes.
soak-short:
	scripts/install-deps test
	$(call build,release) --target soak_test
	SOAK_ROUNDS=50 scripts/soak --seeds 3

clean:
	rm -rf build
