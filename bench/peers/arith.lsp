; floating-point arithmetic: pi by the midpoint rule for the integral
; of 4/(1+x*x) over 0..1 in 20000 steps
(define (pimid n)
  (let ((h (div 1.0 n)) (s 0.0) (x 0.0))
    (for (i 0 (- n 1))
      (setq x (mul (add i 0.5) h))
      (setq s (add s (div 4.0 (add 1.0 (mul x x))))))
    (mul s h)))
(set 'p (pimid 20000))
(if (and (> p 3.14158) (< p 3.1416)) (begin (println "ok") (exit 0)))
(println p)
(exit 1)
