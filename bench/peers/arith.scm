; floating-point arithmetic: pi by the midpoint rule for the integral
; of 4/(1+x*x) over 0..1 in 20000 steps
(define (pimid n)
  (let ((h (/ 1.0 n)) (s 0.0))
    (do ((i 0 (+ i 1))) ((= i n) (* s h))
      (let ((x (* (+ i 0.5) h)))
        (set! s (+ s (/ 4.0 (+ 1.0 (* x x)))))))))
(define p (pimid 20000))
(cond ((and (> p 3.14158) (< p 3.1416)) (display "ok") (newline) (quit 0))
      (else (display p) (newline) (quit 1)))
